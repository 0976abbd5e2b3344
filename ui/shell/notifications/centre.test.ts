import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { raiseHubAlert } from './alerts';
import {
  addLocalNotification,
  clearNotifications,
  dismissToast,
  loadNotifications,
  markAllNotificationsRead,
  markNotificationRead,
  pushToast,
  RELOAD_DELAY_MS,
  scheduleNotificationsReload,
  showToast,
  toEntry,
} from './centre';
import { useNotificationCentre } from './store';
import { enterWorkspace, fakeTenant, flush, ORG_ID, serverRecord, useCentreTimers } from './testing';

const state = () => useNotificationCentre.getState();
const loads = (tenant: ReturnType<typeof fakeTenant>) => tenant.to('/api/notifications').filter((r) => r.method === 'GET');

beforeEach(() => {
  useCentreTimers();
  enterWorkspace();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('a burst of live events', () => {
  it('gives ten entries, at most four toasts and one load 1.5 s after the last, which replaces the local entries', async () => {
    const tenant = fakeTenant([serverRecord('a'), serverRecord('b', { read_at: '2026-01-01T11:00:00Z' })], 7);
    for (let i = 1; i <= 10; i += 1) {
      raiseHubAlert({ type: 'NEW_TICKET', data: { id: `t${i}`, ticket_number: `T-${i}`, title: `Ticket ${i}` } }, { ownId: 'me' });
      expect(state().toasts.length).toBeLessThanOrEqual(4);
      vi.advanceTimersByTime(100);
    }
    expect(state().notifications).toHaveLength(10);
    expect(state().notifications.every((e) => e.local)).toBe(true);
    expect(state().notifications[0].title).toBe('New ticket T-10');
    expect(state().unreadNotifications).toBe(10);
    expect(state().toasts.map((t) => t.title)).toEqual(['New ticket T-7', 'New ticket T-8', 'New ticket T-9', 'New ticket T-10']);

    // The last event came 100 ms ago: 1.4 s more is still short of the reload.
    vi.advanceTimersByTime(1399);
    expect(loads(tenant)).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await flush();
    expect(loads(tenant)).toHaveLength(1);
    const url = new URL(loads(tenant)[0].url);
    expect(Object.fromEntries(url.searchParams)).toEqual({ organization_id: ORG_ID, page: '1', limit: '50' });
    expect(state().notifications.map((e) => [e.id, e.local, e.read])).toEqual([
      ['a', false, false],
      ['b', false, true],
    ]);
    expect(state().unreadNotifications).toBe(7);

    vi.advanceTimersByTime(10_000);
    await flush();
    expect(loads(tenant)).toHaveLength(1);
  });

  it('removes a pushed toast after five seconds, and a plain toast after its own duration without an entry', () => {
    fakeTenant();
    pushToast('Pushed', 'body', 'warning', 't1');
    showToast('Saved', 'success', 2000);
    expect(state().toasts.map((t) => [t.title, t.body])).toEqual([
      ['Pushed', 'body'],
      ['Saved', ''],
    ]);
    expect(state().notifications.map((e) => e.title)).toEqual(['Pushed']);
    vi.advanceTimersByTime(2000);
    expect(state().toasts.map((t) => t.title)).toEqual(['Pushed']);
    vi.advanceTimersByTime(3000);
    expect(state().toasts).toEqual([]);
  });

  it('keeps a dismissed toast gone and uses four seconds by default', () => {
    fakeTenant();
    const id = showToast('One');
    showToast('Two');
    dismissToast(id);
    expect(state().toasts.map((t) => t.title)).toEqual(['Two']);
    vi.advanceTimersByTime(3999);
    expect(state().toasts).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(state().toasts).toHaveLength(0);
  });
});

describe('loading the list', () => {
  it('shares a running load with every caller', async () => {
    const tenant = fakeTenant([serverRecord('a')]);
    const first = loadNotifications('acme');
    const second = loadNotifications('acme');
    expect(second).toBe(first);
    await first;
    expect(loads(tenant)).toHaveLength(1);
    expect(state().unreadNotifications).toBe(1);
    await loadNotifications('acme');
    expect(loads(tenant)).toHaveLength(2);
  });

  it.each([
    ['an error status', 500],
    ['a refusal', 403],
  ])('leaves the list as it was after %s', async (_name, status) => {
    const tenant = fakeTenant([serverRecord('a')]);
    addLocalNotification('Local', '', 'info');
    tenant.status = status;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await loadNotifications('acme');
    expect(state().notifications.map((e) => e.title)).toEqual(['Local']);
    expect(state().unreadNotifications).toBe(1);
  });

  it('leaves the list as it was when the request fails', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('network'))),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    addLocalNotification('Local', '', 'info');
    await loadNotifications('acme');
    expect(state().notifications.map((e) => e.title)).toEqual(['Local']);
  });

  it('counts the unread records when the answer has no count', async () => {
    fakeTenant([serverRecord('a'), serverRecord('b'), serverRecord('c', { read_at: '2026-01-02T00:00:00Z' })]);
    await loadNotifications('acme');
    expect(state().unreadNotifications).toBe(2);
  });

  it('restarts one timer, so the last schedule decides when the load runs', async () => {
    const tenant = fakeTenant();
    scheduleNotificationsReload(300);
    vi.advanceTimersByTime(200);
    scheduleNotificationsReload(300);
    vi.advanceTimersByTime(299);
    expect(loads(tenant)).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await flush();
    expect(loads(tenant)).toHaveLength(1);
  });

  it('still loads every few seconds while events keep coming, and once more after they stop', async () => {
    const tenant = fakeTenant();
    for (let i = 0; i < 40; i += 1) {
      scheduleNotificationsReload();
      await vi.advanceTimersByTimeAsync(300);
    }
    const during = loads(tenant).length;
    expect(during).toBeGreaterThanOrEqual(3);
    expect(during).toBeLessThanOrEqual(5);
    // The last event of the burst still gets its load.
    scheduleNotificationsReload();
    await vi.advanceTimersByTimeAsync(RELOAD_DELAY_MS);
    await flush();
    expect(loads(tenant)).toHaveLength(during + 1);
  });
});

describe('server records', () => {
  const now = Date.parse('2026-03-01T12:00:00Z');
  it.each([
    [{ type: 'SLA_BREACH' }, 'error'],
    [{ type: 'SLA_NEARING' }, 'warning'],
    [{ type: 'NEW_MESSAGE' }, 'info'],
    [{ type: null }, 'info'],
  ])('map the event type %o to the kind %s', (overrides, kind) => {
    expect(toEntry(serverRecord('x', overrides), now).type).toBe(kind);
  });

  it('read the time, the read mark and the ticket, falling back to now for an unreadable time', () => {
    expect(toEntry(serverRecord('x', { ticket_id: 42, read_at: '2026-01-01T12:00:00Z' }), now)).toMatchObject({
      id: 'x',
      ticketId: '42',
      createdAt: Date.parse('2026-01-01T10:00:00Z'),
      read: true,
      local: false,
      eventType: 'NEW_TICKET',
    });
    expect(toEntry(serverRecord('y', { created_at: 'yesterday', ticket_id: null }), now)).toMatchObject({ createdAt: now, ticketId: undefined, read: false });
  });
});

describe('read marks and clearing', () => {
  it('sends nothing when a local entry is marked read', async () => {
    const tenant = fakeTenant();
    const entry = addLocalNotification('Local', 'body', 'info', 't1');
    markNotificationRead(entry.id, 'acme');
    await flush();
    expect(state().notifications[0].read).toBe(true);
    expect(state().unreadNotifications).toBe(0);
    expect(tenant.sent.filter((r) => r.method !== 'GET')).toEqual([]);
  });

  it('marks a server entry read locally first and tells the server once', async () => {
    const tenant = fakeTenant([serverRecord('n1'), serverRecord('n2')], 2);
    await loadNotifications('acme');
    tenant.status = 500;
    markNotificationRead('n1', 'acme');
    markNotificationRead('n1', 'acme');
    markNotificationRead('missing', 'acme');
    expect(state().unreadNotifications).toBe(1);
    await flush();
    const posts = tenant.sent.filter((r) => r.method === 'POST');
    expect(posts.map((r) => new URL(r.url).pathname)).toEqual(['/api/notifications/n1/read']);
    // The server refused; the user's change stands.
    expect(state().notifications.find((e) => e.id === 'n1')?.read).toBe(true);
  });

  it('never counts below zero', async () => {
    fakeTenant([serverRecord('n1')], 0);
    await loadNotifications('acme');
    markNotificationRead('n1', 'acme');
    expect(state().unreadNotifications).toBe(0);
  });

  it('marks everything read and clears everything, naming the organization', async () => {
    const tenant = fakeTenant([serverRecord('n1'), serverRecord('n2')], 2);
    await loadNotifications('acme');
    addLocalNotification('Local', '', 'info');
    markAllNotificationsRead('acme');
    expect(state().notifications.every((e) => e.read)).toBe(true);
    expect(state().unreadNotifications).toBe(0);
    clearNotifications('acme');
    expect(state().notifications).toEqual([]);
    await flush();
    const writes = tenant.sent
      .filter((r) => r.method !== 'GET')
      .map((r) => {
        const url = new URL(r.url);
        return [r.method, url.pathname, Object.fromEntries(url.searchParams)];
      });
    expect(writes).toEqual([
      ['POST', '/api/notifications/read-all', { organization_id: ORG_ID }],
      ['DELETE', '/api/notifications', { organization_id: ORG_ID }],
    ]);
  });

  it('keeps the local change when the organization is unknown', () => {
    const tenant = fakeTenant();
    addLocalNotification('Local', '', 'info');
    expect(() => markAllNotificationsRead('nowhere')).not.toThrow();
    expect(() => clearNotifications('nowhere')).not.toThrow();
    expect(state().notifications).toEqual([]);
    expect(tenant.sent).toEqual([]);
  });
});
