import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ORGANIZATION_TOKEN_KEY } from '..';
import { IDLE_AFTER_MS } from './availability';
import { fakeAvailabilityServer, fakeDevice, fakeWindow, flush, NICK, ORG_ID, signedInWorkspace, useAvailabilityTimers } from './testing';

const MINUTE = 60_000;

beforeEach(() => {
  useAvailabilityTimers();
  vi.setSystemTime(Date.parse('2026-02-02T09:00:00Z'));
  signedInWorkspace();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('loading', () => {
  it('applies the answer for the nickname, naming the organization', async () => {
    const server = fakeAvailabilityServer({ available: false, reason: 'offline', changed_at: '2026-02-01T18:00:00Z' });
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    expect(w.availability.store.getState()).toMatchObject({
      available: false,
      reason: 'offline',
      changedAt: '2026-02-01T18:00:00Z',
      loaded: true,
      nickname: NICK,
      unsupported: false,
    });
    const url = new URL(server.sent[0].url);
    expect([server.sent[0].method, url.origin + url.pathname, url.searchParams.get('organization_id')]).toEqual([
      'GET',
      'http://tenant.test/api/me/availability',
      ORG_ID,
    ]);
  });

  it('marks the feature unsupported on 403 and ignores other refusals and failures', async () => {
    // An organization token is stored, so the 403 is final rather than a reason to mint one.
    localStorage.setItem(ORGANIZATION_TOKEN_KEY, 'opaque');
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    server.status = 403;
    await w.availability.loadAvailability(NICK);
    expect(w.availability.store.getState()).toMatchObject({ unsupported: true, loaded: false });
    server.status = 200;
    await w.availability.loadAvailability(NICK);
    expect(w.availability.store.getState()).toMatchObject({ unsupported: false, loaded: true, available: true });
    server.status = 500;
    await w.availability.loadAvailability(NICK);
    expect(w.availability.store.getState()).toMatchObject({ loaded: true, available: true });
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('network'))),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(w.availability.loadAvailability(NICK)).resolves.toBeUndefined();
    expect(w.availability.store.getState()).toMatchObject({ loaded: true, available: true });
  });

  it("does not show one organization's state in another", async () => {
    fakeAvailabilityServer();
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => Promise.reject(new TypeError('network'))),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await w.availability.loadAvailability('beta');
    expect(w.availability.store.getState()).toMatchObject({ loaded: false, nickname: '' });
  });
});

describe('changing', () => {
  it('sends one change at a time and refuses before anything is loaded', async () => {
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    expect(await w.availability.setAvailability(false)).toBe(false);
    await w.availability.loadAvailability(NICK);
    const first = w.availability.setAvailability(false);
    expect(w.availability.store.getState().saving).toBe(true);
    expect(await w.availability.setAvailability(true)).toBe(false);
    expect(await first).toBe(true);
    expect(server.puts()).toEqual([{ available: false, reason: 'manual' }]);
    expect(w.availability.store.getState()).toMatchObject({ available: false, reason: 'manual', saving: false });
  });

  it('answers false and keeps the state when the server refuses', async () => {
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    server.status = 500;
    expect(await w.availability.setAvailability(false)).toBe(false);
    expect(w.availability.store.getState()).toMatchObject({ available: true, saving: false });
  });

  it('mirrors a change in every other window of the same organization', async () => {
    fakeAvailabilityServer();
    const device = fakeDevice();
    const a = fakeWindow(device);
    const b = fakeWindow(device);
    const c = fakeWindow(device);
    await a.availability.loadAvailability(NICK);
    await b.availability.loadAvailability(NICK);
    await c.availability.loadAvailability('beta');
    expect(await a.availability.setAvailability(false, 'manual')).toBe(true);
    expect(b.availability.store.getState()).toMatchObject({ available: false, reason: 'manual' });
    expect(b.availability.store.getState().changedAt).toBe(new Date().toISOString());
    expect(c.availability.store.getState().available).toBe(true);
  });
});

describe('the idle watch', () => {
  async function checkedOutForIdleness() {
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    w.availability.startIdleWatch();
    vi.advanceTimersByTime(IDLE_AFTER_MS - 30_000);
    await flush();
    expect(server.puts()).toEqual([]);
    vi.advanceTimersByTime(30_000);
    await flush();
    expect(server.puts()).toEqual([{ available: false, reason: 'idle' }]);
    expect(w.availability.store.getState()).toMatchObject({ available: false, reason: 'idle' });
    return { server, w };
  }

  it.each([
    [
      59,
      [
        { available: false, reason: 'idle' },
        { available: true, reason: 'manual' },
      ],
    ],
    [61, [{ available: false, reason: 'idle' }]],
  ])('checks the agent in on a mouse move %i minutes after an idle check-out only within the hour', async (minutes, puts) => {
    const { server, w } = await checkedOutForIdleness();
    vi.advanceTimersByTime(minutes * MINUTE);
    w.move();
    await flush();
    expect(server.puts()).toEqual(puts);
  });

  it('leaves a manual check-out alone after activity', async () => {
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    w.availability.startIdleWatch();
    await w.availability.setAvailability(false, 'manual');
    vi.advanceTimersByTime(MINUTE);
    w.move();
    w.target.dispatchEvent(new Event('keydown'));
    vi.advanceTimersByTime(30 * MINUTE);
    await flush();
    expect(server.puts()).toEqual([{ available: false, reason: 'manual' }]);
  });

  it('ignores activity while the document is hidden', async () => {
    const server = fakeAvailabilityServer();
    const w = fakeWindow(null);
    await w.availability.loadAvailability(NICK);
    w.availability.startIdleWatch();
    w.document.visibilityState = 'hidden';
    for (let i = 0; i < 16; i += 1) {
      vi.advanceTimersByTime(MINUTE);
      w.move();
    }
    await flush();
    expect(server.puts()).toEqual([{ available: false, reason: 'idle' }]);
  });

  it('counts activity in another window, so neither checks the agent out while someone works', async () => {
    const server = fakeAvailabilityServer();
    const device = fakeDevice();
    const a = fakeWindow(device);
    const b = fakeWindow(device);
    await a.availability.loadAvailability(NICK);
    await b.availability.loadAvailability(NICK);
    a.availability.startIdleWatch();
    b.availability.startIdleWatch();
    for (let i = 0; i < 40; i += 1) {
      vi.advanceTimersByTime(MINUTE);
      a.move();
    }
    await flush();
    expect(server.puts()).toEqual([]);
    expect(b.availability.store.getState().available).toBe(true);

    // Without activity anywhere the agent is checked out after a quarter of an hour.
    vi.advanceTimersByTime(IDLE_AFTER_MS);
    await flush();
    expect(server.puts().length).toBeGreaterThan(0);
    expect(server.puts().every((p) => p.available === false && p.reason === 'idle')).toBe(true);
    expect(b.availability.store.getState().available).toBe(false);
  });

  it('broadcasts activity at most every 30 seconds and stops listening when stopped', async () => {
    fakeAvailabilityServer();
    const device = fakeDevice();
    const a = fakeWindow(device);
    const spy = device.open('omberly-availability');
    const received: unknown[] = [];
    spy.onmessage = (event) => received.push(event.data);
    const stop = a.availability.startIdleWatch();
    a.move();
    vi.advanceTimersByTime(10_000);
    a.move();
    vi.advanceTimersByTime(21_000);
    a.move();
    expect(received).toEqual([
      { type: 'activity', at: Date.parse('2026-02-02T09:00:00Z') },
      { type: 'activity', at: Date.parse('2026-02-02T09:00:31Z') },
    ]);
    stop();
    vi.advanceTimersByTime(60_000);
    a.move();
    expect(received).toHaveLength(2);
  });
});
