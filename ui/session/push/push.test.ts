import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { signOut } from '../signout';
import { PUSH_DEVICE_KEY, saveOrganization, storeTokens } from '../store';
import { initPushTapRouting, registerPushDevice, resetPushForTests, routeTap, setWebPushEnvironment, storedPushDevice, type WebPushEnvironment } from './push';

const SERVER = 'http://tenant.test';
const KEY = 'BEl62iUYgUivxIkv69yViEuiBIa-Ib9-SkvMeAtA3LFgDzkrxZJjSgSnfckjBJuBkr3qBUYIHBQFLXYp5Nksh8U';
const keyBytes = (k: string) =>
  Uint8Array.from(atob(k.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (k.length % 4)) % 4)), (c) => c.charCodeAt(0)).buffer;

interface FakeSubscription {
  options: { applicationServerKey: ArrayBuffer };
  unsubscribe: ReturnType<typeof vi.fn>;
  toJSON(): unknown;
}

function subscription(key: string, endpoint = 'https://push.test/1'): FakeSubscription {
  return {
    options: { applicationServerKey: keyBytes(key) },
    unsubscribe: vi.fn(async () => true),
    toJSON: () => ({ endpoint, keys: { p256dh: 'p', auth: 'a' } }),
  };
}

function webEnv(o: { permission?: NotificationPermission; current?: FakeSubscription | null; subscribe?: () => Promise<FakeSubscription> } = {}) {
  let current = o.current ?? null;
  const pushManager = {
    getSubscription: vi.fn(async () => current),
    subscribe: vi.fn(o.subscribe ?? (async () => (current = subscription(KEY, 'https://push.test/new')))),
  };
  const registration = { pushManager } as unknown as ServiceWorkerRegistration;
  const env: WebPushEnvironment = {
    permission: () => o.permission ?? 'granted',
    requestPermission: vi.fn(async () => o.permission ?? 'granted'),
    ready: vi.fn(async () => registration),
    existing: vi.fn(async () => registration),
  };
  setWebPushEnvironment(env);
  return { env, pushManager };
}

type Call = { url: string; method: string; body: unknown; tokenStored: string | null };
let calls: Call[];
let answer: (url: string) => Response;

beforeEach(() => {
  calls = [];
  answer = (url) => (url.endsWith('/webpush-key') ? Response.json({ success: true, data: { public_key: KEY } }) : Response.json({ success: true }));
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      calls.push({
        url,
        method: init.method ?? 'GET',
        body: init.body ? JSON.parse(String(init.body)) : undefined,
        tokenStored: localStorage.getItem('access_token'),
      });
      return answer(url);
    }),
  );
  // The probe offers web push only where the browser has its pieces.
  vi.stubGlobal('PushManager', class {});
  vi.stubGlobal('Notification', { permission: 'granted' });
  Object.defineProperty(navigator, 'serviceWorker', { value: {}, configurable: true });
  storeTokens('access-1', 'refresh-1');
  saveOrganization({ id: 'org-1', name: 'Acme', nick_name: 'acme', server_url: SERVER, logo_url: '' });
  resetPushForTests();
});

afterEach(() => {
  setWebPushEnvironment(null);
  vi.unstubAllGlobals();
});

const registrations = () => calls.filter((c) => c.url === `${SERVER}/api/devices`);

describe('registering this device', () => {
  it('registers a web subscription once per organization and run, and stores it', async () => {
    const { pushManager } = webEnv();
    expect(await registerPushDevice('acme')).toBe(true);
    expect(await registerPushDevice('acme')).toBe(false);
    expect(pushManager.subscribe).toHaveBeenCalledWith({ userVisibleOnly: true, applicationServerKey: new Uint8Array(keyBytes(KEY)) });
    expect(registrations()).toHaveLength(1);
    const token = JSON.stringify({ endpoint: 'https://push.test/new', keys: { p256dh: 'p', auth: 'a' } });
    expect(registrations()[0].body).toEqual({ platform: 'web', token, organization_id: 'org-1' });
    expect(storedPushDevice()).toEqual({ token, serverUrl: SERVER, platform: 'web' });
  });

  it('reuses a subscription made with the server key, and replaces one made with another', async () => {
    const same = subscription(KEY, 'https://push.test/kept');
    const kept = webEnv({ current: same });
    await registerPushDevice('acme');
    expect(kept.pushManager.subscribe).not.toHaveBeenCalled();
    expect(registrations()[0].body).toMatchObject({ token: JSON.stringify(same) });

    resetPushForTests();
    const stale = subscription('AAAA', 'https://push.test/stale');
    const replaced = webEnv({ current: stale });
    await registerPushDevice('acme');
    expect(stale.unsubscribe).toHaveBeenCalled();
    expect(replaced.pushManager.subscribe).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the permission is denied', { permission: 'denied' as const }, () => {}],
    ['subscribing fails', { subscribe: async () => Promise.reject(new Error('push service unreachable')) }, () => {}],
    [
      'the server refuses',
      {},
      () => (answer = (url) => (url.endsWith('/webpush-key') ? Response.json({ data: { public_key: KEY } }) : new Response('{}', { status: 403 }))),
    ],
    ['the server has no key', {}, () => (answer = () => Response.json({ success: true, data: {} }))],
  ])('stores nothing and tries again later when %s', async (_, env, setup) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    webEnv(env);
    setup();
    expect(await registerPushDevice('acme')).toBe(false);
    expect(localStorage.getItem(PUSH_DEVICE_KEY)).toBeNull();
    // The nickname was forgotten: the next entry tries again.
    webEnv();
    answer = (url) => (url.endsWith('/webpush-key') ? Response.json({ data: { public_key: KEY } }) : Response.json({ success: true }));
    expect(await registerPushDevice('acme')).toBe(true);
  });

  it('sends nothing on the desktop', async () => {
    const bridge: FakeBridge = installFakeBridge({}, { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' });
    try {
      webEnv();
      expect(await registerPushDevice('acme')).toBe(false);
      expect(calls).toEqual([]);
    } finally {
      bridge.uninstall();
    }
  });
});

describe('signing out', () => {
  it('removes the web registration before the tokens go, and the browser subscription', async () => {
    const { pushManager } = webEnv();
    await registerPushDevice('acme');
    const current = await pushManager.getSubscription();
    await signOut();
    await vi.waitFor(() => expect(current!.unsubscribe).toHaveBeenCalled());
    const removal = calls.find((c) => c.url === `${SERVER}/api/devices/unregister`);
    expect(removal).toMatchObject({ method: 'POST', body: { token: storedToken(current!) }, tokenStored: 'access-1' });
    expect(localStorage.getItem(PUSH_DEVICE_KEY)).toBeNull();
    // The next entry after a sign-out registers again.
    storeTokens('access-2', 'refresh-2');
    expect(await registerPushDevice('acme')).toBe(true);
  });
});

const storedToken = (s: FakeSubscription) => JSON.stringify(s);

describe('a notification tap', () => {
  it.each([
    ['of a known organization opens under its nickname', { ticketId: 't-9', organizationId: 'org-1' }, '/other/dashboard', '/acme/tickets/t-9'],
    ['of an unknown organization opens under the one in the path', { ticketId: 't-9', organizationId: 'org-x' }, '/harbor/tickets', '/harbor/tickets/t-9'],
  ])('%s', (_, link, path, expected) => {
    const navigate = vi.fn();
    routeTap(link, navigate, path);
    expect(navigate).toHaveBeenCalledWith(expected);
  });

  it('marks its notification read when it names one', () => {
    routeTap({ ticketId: 't-1', organizationId: 'org-1', notificationId: 'n-5' }, () => {}, '/acme');
    expect(calls.map((c) => [c.method, c.url])).toEqual([['POST', `${SERVER}/api/notifications/n-5/read`]]);
  });
});

describe('on a phone', () => {
  const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15';

  it.each([
    [true, [{ platform: 'ios', token: 'apns-token', organization_id: 'org-1' }]],
    [false, []],
  ])('registers the host token only when push is granted (%s)', async (granted, expected) => {
    const bridge = installFakeBridge(
      { 'plugin:push|request_permission': () => ({ granted }), 'plugin:push|get_token': () => ({ token: 'apns-token' }) },
      { userAgent: IPHONE, maxTouchPoints: 5 },
    );
    try {
      expect(await registerPushDevice('acme')).toBe(granted);
      expect(registrations().map((c) => c.body)).toEqual(expected);
    } finally {
      bridge.uninstall();
    }
  });

  it('opens the ticket of the tap that launched the application', async () => {
    const bridge = installFakeBridge(
      {
        'plugin:push|register_listener': () => null,
        'plugin:push|remove_listener': () => null,
        'plugin:push|take_pending_link': () => ({ link: { ticketId: 't-7', organizationId: 'org-1' } }),
      },
      { userAgent: IPHONE, maxTouchPoints: 5 },
    );
    try {
      const navigate = vi.fn();
      const stop = initPushTapRouting(navigate);
      await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith('/acme/tickets/t-7'));
      stop();
    } finally {
      bridge.uninstall();
    }
  });
});
