import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { PUSH_DEVICE_KEY } from '../../session';
import { navigateTo } from '../navigation';
import { requestNotificationPermission, showSystemNotification } from './system';
import { enterWorkspace, flush, installFakeNotifications, NICK, resetVisibility, setHidden } from './testing';

vi.mock('../navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const DESKTOP_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const IPHONE_UA = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15';

let bridge: FakeBridge | null = null;

function host(ua: string, granted: boolean | null, answer = 'granted') {
  bridge = installFakeBridge(
    {
      'plugin:notification|is_permission_granted': () => granted,
      'plugin:notification|request_permission': () => answer,
      'plugin:notification|notify': () => null,
    },
    { userAgent: ua },
  );
  return bridge;
}

beforeEach(() => enterWorkspace());
afterEach(() => {
  bridge?.uninstall();
  bridge = null;
  resetVisibility();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('asking for permission', () => {
  it.each([
    ['granted already', true, 'granted', true, ['plugin:notification|is_permission_granted']],
    ['undecided, then granted', null, 'granted', true, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
    ['refused, then refused again', false, 'denied', false, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
    ['undecided, then still a prompt', null, 'prompt', false, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
  ])('asks the host on the desktop: %s', async (_name, granted, answer, result, commands) => {
    const b = host(DESKTOP_UA, granted, answer);
    expect(await requestNotificationPermission()).toBe(result);
    expect(b.calls.map((c) => c.cmd)).toEqual(commands);
  });

  it('answers false on phones without asking anything', async () => {
    const b = host(IPHONE_UA, true);
    expect(await requestNotificationPermission()).toBe(false);
    expect(b.calls).toEqual([]);
  });

  it.each([
    ['granted', 'granted', true, 0],
    ['denied', 'denied', false, 0],
    ['default', 'granted', true, 1],
    ['default', 'denied', false, 1],
  ] as const)('uses the browser on the web (permission %s, answer %s)', async (permission, answer, result, requests) => {
    const web = installFakeNotifications(permission, answer);
    expect(await requestNotificationPermission()).toBe(result);
    expect(web.requestPermission).toHaveBeenCalledTimes(requests);
  });

  it('answers false when the host fails or the browser has no notifications', async () => {
    bridge = installFakeBridge({}, { userAgent: DESKTOP_UA });
    expect(await requestNotificationPermission()).toBe(false);
    bridge.uninstall();
    bridge = null;
    vi.stubGlobal('Notification', undefined);
    delete (window as unknown as Record<string, unknown>).Notification;
    expect(await requestNotificationPermission()).toBe(false);
  });
});

describe('showing a system notification', () => {
  it('does nothing while the window is visible unless forced', async () => {
    const b = host(DESKTOP_UA, true);
    await showSystemNotification('T', 'B', 't1');
    expect(b.calls).toEqual([]);
    await showSystemNotification('T', 'B', 't1', { force: true });
    expect(b.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:notification|is_permission_granted', {}],
      ['plugin:notification|notify', { options: { title: 'T', body: 'B' } }],
    ]);
  });

  it('posts nothing through the host without permission, and ignores a failing host', async () => {
    setHidden(true);
    const b = host(DESKTOP_UA, false);
    await showSystemNotification('T', 'B');
    expect(b.calls.map((c) => c.cmd)).toEqual(['plugin:notification|is_permission_granted']);
    b.on('plugin:notification|is_permission_granted', () => true);
    b.on('plugin:notification|notify', () => {
      throw 'no notification server';
    });
    await expect(showSystemNotification('T', 'B')).resolves.toBeUndefined();
  });

  it('shows nothing on phones', async () => {
    setHidden(true);
    const b = host(IPHONE_UA, true);
    await showSystemNotification('T', 'B', 't1', { force: true });
    expect(b.calls).toEqual([]);
  });

  it('shows a browser notification with icon, tag and interaction, which a click turns into the ticket', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    setHidden(true);
    const web = installFakeNotifications('granted');
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => undefined);
    await showSystemNotification('⚠ SLA Breached', 'T-4: response SLA exceeded', 't4');
    await showSystemNotification('T-6 · Dee', 'Hi', 't6', { tag: 'chat-t6-1' });
    await showSystemNotification('Plain', 'No ticket');
    expect(web.shown.map((n) => [n.title, n.options])).toEqual([
      ['⚠ SLA Breached', { body: 'T-4: response SLA exceeded', icon: '/favicon.ico', tag: 'ticket-t4', requireInteraction: true }],
      ['T-6 · Dee', { body: 'Hi', icon: '/favicon.ico', tag: 'chat-t6-1', requireInteraction: false }],
      ['Plain', { body: 'No ticket', icon: '/favicon.ico', tag: undefined, requireInteraction: false }],
    ]);

    web.shown[0].onclick?.();
    await flush();
    expect(focus).toHaveBeenCalled();
    expect(web.shown[0].closed).toBe(true);
    expect(navigateTo).toHaveBeenCalledWith(`/${NICK}/tickets/t4`);

    expect(web.shown[1].closed).toBe(false);
    vi.advanceTimersByTime(6000);
    expect(web.shown.every((n) => n.closed)).toBe(true);
  });

  it('leaves pushed alerts to the service worker unless forced, and needs granted permission', async () => {
    setHidden(true);
    localStorage.setItem(PUSH_DEVICE_KEY, JSON.stringify({ token: '{}', serverUrl: 'http://tenant.test', platform: 'web' }));
    const web = installFakeNotifications('granted');
    await showSystemNotification('A', 'a', 't1');
    expect(web.shown).toHaveLength(0);
    await showSystemNotification('B', 'b', 't1', { force: true });
    expect(web.shown.map((n) => n.title)).toEqual(['B']);

    const denied = installFakeNotifications('default');
    await showSystemNotification('C', 'c', 't1', { force: true });
    expect(denied.shown).toHaveLength(0);
  });
});
