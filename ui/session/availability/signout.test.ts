import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { signOut } from '..';
import { bearerOf } from '../testSupport';
import { availabilityState, loadAvailability } from './state';
import { fakeAvailabilityServer, flush, NICK, ORG_ID, SERVER, signedInWorkspace } from './testing';

vi.mock('../../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

beforeEach(() => signedInWorkspace());
afterEach(() => vi.unstubAllGlobals());

const availabilityRequests = (server: ReturnType<typeof fakeAvailabilityServer>) =>
  server.sent.filter((r) => new URL(r.url).pathname === '/api/me/availability');

describe('signing out', () => {
  it('sends nothing about availability while the agent is away', async () => {
    const server = fakeAvailabilityServer({ available: false, reason: 'manual' });
    await loadAvailability(NICK);
    const before = availabilityRequests(server).length;
    await signOut();
    await flush();
    expect(availabilityRequests(server)).toHaveLength(before);
  });

  it('checks an available agent out with a request that survives the page, before the tokens go', async () => {
    const server = fakeAvailabilityServer({ available: true });
    await loadAvailability(NICK);
    const access = localStorage.getItem('access_token');
    await signOut();
    await flush();
    const put = availabilityRequests(server).find((r) => r.method === 'PUT');
    expect(put).toBeDefined();
    expect(`${new URL(put!.url).origin}${new URL(put!.url).pathname}`).toBe(`${SERVER}/api/me/availability`);
    expect(new URL(put!.url).searchParams.get('organization_id')).toBe(ORG_ID);
    expect(JSON.parse(String(put!.body))).toEqual({ available: false, reason: 'logout' });
    expect(put!.init.keepalive).toBe(true);
    expect(bearerOf(put!)).toBe(access);
    expect(availabilityState.getState()).toMatchObject({ available: false, loaded: false });
    expect(localStorage.getItem('access_token')).toBeNull();
  });
});
