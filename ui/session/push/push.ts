// Push registration with the organization's tenant server (a browser's push
// subscription through our service worker on the web, the host's push token
// on phones), its removal at sign-out, and notification taps. On the desktop
// every part of it does nothing: the live hub raises the system notifications there.
import { detectPlatform, onNotificationTapped, pushGetToken, pushRequestPermission, pushTakePendingLink, type PushLink } from '../../bridge';
import { currentBearer } from '../client';
import { sendDetached } from '../outside';
import { registerSignOutStep } from '../signout';
import { getOrganization, listOrganizations, PUSH_DEVICE_KEY } from '../store';
import { discard } from '../discard';
import { storedPushDevice, type PushDevice, type PushPlatform } from './device';

export { isWebPushRegistered, storedPushDevice, type PushDevice, type PushPlatform } from './device';

/** What the web subscription needs of the browser; tests give their own. */
export interface WebPushEnvironment {
  permission(): NotificationPermission;
  requestPermission(): Promise<NotificationPermission>;
  /** Registers "/sw.js" at scope "/" and waits until it is ready. */
  ready(): Promise<ServiceWorkerRegistration>;
  /** The registration at "/" if one exists (sign-out removes its subscription). */
  existing(): Promise<ServiceWorkerRegistration | undefined>;
}

const browserPush: WebPushEnvironment = {
  permission: () => Notification.permission,
  requestPermission: () => Notification.requestPermission(),
  async ready() {
    await navigator.serviceWorker.register('/sw.js', { scope: '/' });
    return navigator.serviceWorker.ready;
  },
  existing: () => navigator.serviceWorker.getRegistration('/'),
};

let webPush: WebPushEnvironment = browserPush;

/** Replaces the browser pieces (tests). */
export function setWebPushEnvironment(env: WebPushEnvironment | null): void {
  webPush = env ?? browserPush;
}

/** Nicknames handled in this run: a device is registered at most once per organization and run. */
const handled = new Set<string>();

export function pushPlatform(): PushPlatform | null {
  const { platform } = detectPlatform();
  if (platform === 'iOS') return 'ios';
  if (platform === 'Android') return 'android';
  if (platform !== 'Web' || typeof window === 'undefined' || typeof navigator === 'undefined') return null;
  const ok = 'serviceWorker' in navigator && 'PushManager' in window && 'Notification' in window;
  return ok ? 'web' : null;
}

function base64UrlBytes(text: string): Uint8Array {
  const b64 = text
    .replace(/-/g, '+')
    .replace(/_/g, '/')
    .padEnd(Math.ceil(text.length / 4) * 4, '=');
  return Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
}

function sameBytes(a: ArrayBuffer | null | undefined, b: Uint8Array): boolean {
  if (!a) return false;
  const x = new Uint8Array(a);
  return x.length === b.length && x.every((v, i) => v === b[i]);
}

const jsonHeaders = (bearer: string) => ({ Accept: 'application/json', 'Content-Type': 'application/json', Authorization: `Bearer ${bearer}` });

async function webToken(serverUrl: string, bearer: string): Promise<string | null> {
  let permission = webPush.permission();
  if (permission === 'denied') return null;
  if (permission !== 'granted') permission = await webPush.requestPermission();
  if (permission !== 'granted') return null;
  const res = await fetch(`${serverUrl}/api/devices/webpush-key`, { headers: { Accept: 'application/json', Authorization: `Bearer ${bearer}` } });
  if (!res.ok) return null;
  const key = ((await res.json().catch(() => null)) as { data?: { public_key?: unknown } } | null)?.data?.public_key;
  if (typeof key !== 'string' || key === '') return null;
  const serverKey = base64UrlBytes(key);
  const registration = await webPush.ready();
  const current = await registration.pushManager.getSubscription();
  if (current) {
    if (sameBytes(current.options?.applicationServerKey, serverKey)) return JSON.stringify(current);
    await current.unsubscribe();
  }
  const fresh = await registration.pushManager.subscribe({ userVisibleOnly: true, applicationServerKey: serverKey as BufferSource });
  return JSON.stringify(fresh);
}

async function mobileToken(): Promise<string | null> {
  const { granted } = await pushRequestPermission();
  if (!granted) return null;
  const { token } = await pushGetToken();
  return typeof token === 'string' && token !== '' ? token : null;
}

/** Registers this device with the nickname's tenant server, once per organization and run. */
export async function registerPushDevice(nickname: string): Promise<boolean> {
  const platform = pushPlatform();
  if (!platform || handled.has(nickname)) return false;
  const record = getOrganization(nickname);
  const bearer = currentBearer();
  if (!record?.id || !record.server_url || !bearer) return false;
  const serverUrl = String(record.server_url).replace(/\/+$/, '');
  handled.add(nickname);
  try {
    const token = platform === 'web' ? await webToken(serverUrl, bearer) : await mobileToken();
    if (!token) {
      handled.delete(nickname);
      return false;
    }
    const res = await fetch(`${serverUrl}/api/devices`, {
      method: 'POST',
      headers: jsonHeaders(bearer),
      body: JSON.stringify({ platform, token, organization_id: String(record.id) }),
    });
    discard(res);
    if (!res.ok) {
      console.warn(`[push] device registration refused (${res.status})`);
      handled.delete(nickname);
      return false;
    }
    localStorage.setItem(PUSH_DEVICE_KEY, JSON.stringify({ token, serverUrl, platform } satisfies PushDevice));
    return true;
  } catch (error) {
    console.warn('[push] device registration skipped:', error);
    handled.delete(nickname);
    return false;
  }
}

/** Removes the registration at sign-out, before the tokens are cleared; requests survive leaving the page. */
export async function unregisterPushDevice(bearer: string = currentBearer()): Promise<void> {
  handled.clear();
  const device = storedPushDevice();
  localStorage.removeItem(PUSH_DEVICE_KEY);
  if (!device?.token || !device.serverUrl || !bearer) return;
  if (device.platform === 'web') {
    sendDetached(`${device.serverUrl}/api/devices/unregister`, { method: 'POST', headers: jsonHeaders(bearer), body: JSON.stringify({ token: device.token }) });
    try {
      const subscription = await (await webPush.existing())?.pushManager.getSubscription();
      await subscription?.unsubscribe();
    } catch (error) {
      console.warn('[push] removing the browser subscription failed:', error);
    }
  } else {
    sendDetached(`${device.serverUrl}/api/devices/${encodeURIComponent(device.token)}`, {
      method: 'DELETE',
      headers: { Accept: 'application/json', Authorization: `Bearer ${bearer}` },
    });
  }
}

registerSignOutStep('push', (context) => unregisterPushDevice(context.bearer));

/** Opens a tapped notification's ticket under its organization, or under the one in the path. */
export function routeTap(link: PushLink, navigate: (path: string) => void, path: string = location.pathname): void {
  if (!link.ticketId) return;
  const record = link.organizationId ? listOrganizations().find((o) => String(o.id) === link.organizationId) : undefined;
  const nickname = record?.nick_name ?? path.split('/').filter(Boolean)[0];
  if (!nickname) return;
  const bearer = currentBearer();
  if (link.notificationId && record?.server_url && bearer)
    sendDetached(`${String(record.server_url).replace(/\/+$/, '')}/api/notifications/${encodeURIComponent(link.notificationId)}/read`, {
      method: 'POST',
      headers: { Accept: 'application/json', Authorization: `Bearer ${bearer}` },
    });
  navigate(`/${encodeURIComponent(nickname)}/tickets/${encodeURIComponent(link.ticketId)}`);
}

/** Phones only: taps while running and the tap that launched the application. Answers its stop. */
export function initPushTapRouting(navigate: (path: string) => void): () => void {
  const platform = pushPlatform();
  if (platform !== 'ios' && platform !== 'android') return () => {};
  let stopped = false;
  let stop: (() => void) | null = null;
  void (async () => {
    try {
      const listener = await onNotificationTapped((link) => routeTap(link, navigate));
      const unregister = () => void listener.unregister().catch((error: unknown) => console.warn('[push] stopping the tap listener failed:', error));
      if (stopped) unregister();
      else stop = unregister;
      const { link } = await pushTakePendingLink();
      if (!stopped && link?.ticketId) routeTap(link as PushLink, navigate);
    } catch (error) {
      console.warn('[push] notification tap routing unavailable:', error);
    }
  })();
  return () => {
    stopped = true;
    stop?.();
  };
}

/** Test support: forget what this run handled. */
export function resetPushForTests(): void {
  handled.clear();
}
