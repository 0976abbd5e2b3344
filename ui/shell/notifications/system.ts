// Operating-system notifications: through the host on the desktop, through
// the browser's notifications on the web, none on phones (push is used there).
import { detectPlatform, notificationIsPermissionGranted, notificationNotify, notificationRequestPermission } from '../../bridge';
import { isWebPushRegistered } from '../../session/push/device';
import { navigateTo } from '../navigation';
import { currentNickname, ticketPath } from './nickname';

export const WEB_NOTIFICATION_MS = 6000;
export const WEB_NOTIFICATION_ICON = '/favicon.ico';

export interface SystemNotificationOptions {
  /** Show it even while the window is visible (and even with a web push subscription). */
  force?: boolean;
  tag?: string;
}

function windowVisible(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'visible';
}

function webNotifications(): typeof Notification | undefined {
  return typeof window !== 'undefined' && 'Notification' in window ? window.Notification : undefined;
}

/** Asks for permission to show system notifications; answers whether it is granted. */
export async function requestNotificationPermission(): Promise<boolean> {
  try {
    const { platform } = detectPlatform();
    if (platform === 'iOS' || platform === 'Android') return false;
    if (platform === 'Desktop') {
      if ((await notificationIsPermissionGranted()) === true) return true;
      return (await notificationRequestPermission()) === 'granted';
    }
    const N = webNotifications();
    if (!N) return false;
    if (N.permission === 'granted') return true;
    if (N.permission === 'denied') return false;
    return (await N.requestPermission()) === 'granted';
  } catch {
    return false;
  }
}

/** Shows a system notification unless the window is visible (or `force` is given). Failures are ignored. */
export async function showSystemNotification(title: string, body: string, ticketId?: string, options: SystemNotificationOptions = {}): Promise<void> {
  try {
    if (windowVisible() && !options.force) return;
    const { platform } = detectPlatform();
    if (platform === 'iOS' || platform === 'Android') return;
    if (platform === 'Desktop') {
      if ((await notificationIsPermissionGranted()) === true) await notificationNotify({ title, body });
      return;
    }
    const N = webNotifications();
    if (!N || N.permission !== 'granted') return;
    // The service worker shows pushed notifications; a second one would repeat it.
    if (!options.force && isWebPushRegistered()) return;
    const tag = options.tag ?? (ticketId ? `ticket-${ticketId}` : undefined);
    const notification = new N(title, {
      body,
      icon: WEB_NOTIFICATION_ICON,
      tag,
      requireInteraction: title.includes('SLA'),
    });
    notification.onclick = () => {
      const nick = currentNickname();
      try {
        window.focus();
      } catch {
        // Focusing may be refused; the click still closes and opens the ticket.
      }
      notification.close();
      if (ticketId && nick) void navigateTo(ticketPath(nick, ticketId)).catch(() => undefined);
    };
    setTimeout(() => notification.close(), WEB_NOTIFICATION_MS);
  } catch {
    // Notifications are a courtesy; the toast and the list entry remain.
  }
}
