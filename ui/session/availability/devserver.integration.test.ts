// @vitest-environment node
// The notification centre and availability against devserver running in this
// process: the wire shapes both sides rely on, on loopback.
import { describe, expect, it } from 'vitest';
import { APP_ID, signedInAgainstDevServer, stubPage } from '../devserverSupport';
import type * as Session from '../index';
import type * as Centre from '../../shell/notifications/centre';
import type * as Store from '../../shell/notifications/store';
import type * as Availability from './availability';

const goTo = stubPage();

let s: typeof Session;
let centre: typeof Centre;
let store: typeof Store;
let availability: typeof Availability;

async function enterFirstOrganization(): Promise<string> {
  const res = await s.authFetch(`/api/organization/app/${APP_ID}`);
  expect(res.status).toBe(200);
  const list = s.listItems<Session.OrganizationRecord>(await s.readBody(res));
  for (const record of list) s.saveOrganization(record);
  goTo(`/${list[0].nick_name}/dashboard`);
  return list[0].nick_name;
}

signedInAgainstDevServer(goTo, async () => {
  s = await import('../index');
  centre = await import('../../shell/notifications/centre');
  store = await import('../../shell/notifications/store');
  availability = await import('./availability');
  return s;
});

/** Waits for a detached request to have reached the server. */
async function eventually(check: () => Promise<boolean>): Promise<void> {
  for (let i = 0; i < 50; i += 1) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error('the server never saw the change');
}

describe('against devserver', () => {
  it('loads, marks read, marks all read and clears the notification list', async () => {
    const nick = await enterFirstOrganization();
    const state = () => store.useNotificationCentre.getState();
    await centre.loadNotifications(nick);
    const loaded = state().notifications;
    expect(loaded.length).toBeGreaterThan(0);
    expect(loaded.every((e) => !e.local && e.id !== '' && Number.isFinite(e.createdAt))).toBe(true);
    expect(state().unreadNotifications).toBe(loaded.filter((e) => !e.read).length);

    const unread = loaded.find((e) => !e.read);
    expect(unread).toBeDefined();
    const before = state().unreadNotifications;
    centre.markNotificationRead(unread!.id, nick);
    await eventually(async () => {
      await centre.loadNotifications(nick);
      return state().unreadNotifications === before - 1;
    });
    expect(state().notifications.find((e) => e.id === unread!.id)?.read).toBe(true);

    centre.markAllNotificationsRead(nick);
    await eventually(async () => {
      await centre.loadNotifications(nick);
      return state().unreadNotifications === 0 && state().notifications.length > 0;
    });

    centre.clearNotifications(nick);
    await eventually(async () => {
      await centre.loadNotifications(nick);
      return state().notifications.length === 0;
    });
  });

  it('checks the agent in and out, and out at sign-out', async () => {
    const nick = await enterFirstOrganization();
    const w = availability.createAvailability({ openChannel: () => null });
    await w.loadAvailability(nick);
    expect(w.store.getState()).toMatchObject({ loaded: true, unsupported: false, nickname: nick });

    expect(await w.setAvailability(true, 'manual')).toBe(true);
    expect(w.store.getState()).toMatchObject({ available: true, reason: 'manual' });
    expect(await w.setAvailability(false, 'idle')).toBe(true);
    expect(w.store.getState()).toMatchObject({ available: false, reason: 'idle' });
    expect(Date.parse(w.store.getState().changedAt ?? '')).toBeGreaterThan(Date.now() - 60_000);
    expect(await w.setAvailability(true, 'manual')).toBe(true);

    w.signalSignOutAvailability();
    expect(w.store.getState()).toMatchObject({ available: false, loaded: false });
    const check = availability.createAvailability({ openChannel: () => null });
    await eventually(async () => {
      await check.loadAvailability(nick);
      return check.store.getState().reason === 'logout';
    });
    expect(check.store.getState().available).toBe(false);
  });
});
