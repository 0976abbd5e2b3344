// How the notification centre plugs into the workspace layout.
import type { NotificationSlot, WorkspacePlugin } from '../extensions';
import { NotificationBell } from './Bell';
import { loadNotifications, scheduleNotificationsReload } from './centre';
import { startChimeOnGesture } from './chime';
import { SheetNotificationList } from './NotificationList';
import { useUnreadCount } from './store';
import { requestNotificationPermission } from './system';
import { ToastStack } from './ToastStack';

/** Reload soon after the window comes back into view. */
export const VISIBLE_RELOAD_MS = 300;

export const notificationsPlugin: WorkspacePlugin = {
  name: 'notifications',
  mount() {
    void requestNotificationPermission();
    return startChimeOnGesture();
  },
  enter(nick) {
    void loadNotifications(nick);
  },
  visible() {
    scheduleNotificationsReload(VISIBLE_RELOAD_MS);
  },
  Overlay: ToastStack,
};

export const notificationSlot: NotificationSlot = {
  Bell: NotificationBell,
  List: SheetNotificationList,
  load: (nick) => void loadNotifications(nick),
  useUnreadCount,
};
