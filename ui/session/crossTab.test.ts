import { describe, expect, it, vi } from 'vitest';
import { createRefresher, RefreshRejectedError, type RefreshLock } from './refresh';
import { getAccessToken, getRefreshToken, storeTokens } from './store';
import { deferred, fakeFetch, json, settle, type Sent } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const REFRESH = '/api/auth/refresh';

/**
 * The origin's exclusive lock as the Web Locks API grants it: one holder at a time, in request
 * order; closing a tab releases what it holds (its unfinished work is lost with it).
 */
function originLocks() {
  let tail: Promise<void> = Promise.resolve();
  return function tab() {
    const held = new Set<() => void>();
    const lock: RefreshLock = (work) => {
      const turn = tail;
      let release!: () => void;
      const released = new Promise<void>((r) => (release = r));
      tail = tail.then(() => released);
      return turn.then(() => {
        held.add(release);
        const done = work();
        void done
          .finally(() => {
            held.delete(release);
            release();
          })
          .catch(() => undefined);
        return done;
      });
    };
    return {
      refresh: createRefresher(() => lock),
      close() {
        for (const release of held) release();
        held.clear();
      },
    };
  };
}

const bodyOf = (req: Sent) => JSON.parse(String(req.body)) as { refresh_token: string };

describe('refresh across the tabs of one origin', () => {
  it('the first tab refreshes; the other waits and adopts its tokens without a request', async () => {
    storeTokens('a1', 'r1');
    const answer = deferred<Response>();
    const f = fakeFetch(() => answer.promise);
    const tab = originLocks();
    const [leader, follower] = [tab(), tab()];
    const both = [leader.refresh('a1'), follower.refresh('a1')];
    await settle();
    answer.resolve(json(200, { access_token: 'a2', refresh_token: 'r2' }));
    expect(await Promise.all(both)).toEqual(['a2', 'a2']);
    expect(f.to(REFRESH).map(bodyOf)).toEqual([{ refresh_token: 'r1' }]);
    expect([getAccessToken(), getRefreshToken()]).toEqual(['a2', 'r2']);
  });

  it('a tab that closes mid-refresh hands the refresh to the next one', async () => {
    storeTokens('a1', 'r1');
    // The leader's answer never comes: its tab is gone.
    const f = fakeFetch(() => (f.to(REFRESH).length === 1 ? new Promise<Response>(() => undefined) : json(200, { access_token: 'a3', refresh_token: 'r3' })));
    const tab = originLocks();
    const [leader, follower] = [tab(), tab()];
    void leader.refresh('a1');
    const waiting = follower.refresh('a1');
    await settle();
    expect(f.to(REFRESH)).toHaveLength(1);
    leader.close();
    expect(await waiting).toBe('a3');
    expect(f.to(REFRESH)).toHaveLength(2);
    expect(getRefreshToken()).toBe('r3');
  });

  it('a refused refresh fails every waiting tab, one request at a time', async () => {
    storeTokens('a1', 'r1');
    let inFlight = 0;
    let most = 0;
    const f = fakeFetch(async () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      await settle();
      inFlight -= 1;
      return json(401, { success: false });
    });
    const tab = originLocks();
    const results = await Promise.allSettled([tab().refresh('a1'), tab().refresh('a1')]);
    for (const r of results) expect(r.status === 'rejected' && r.reason instanceof RefreshRejectedError).toBe(true);
    expect(most).toBe(1);
    expect(f.to(REFRESH).length).toBeGreaterThanOrEqual(1);
  });

  it('a tab that asks after another already rotated the tokens sends nothing', async () => {
    storeTokens('a1', 'r1');
    const f = fakeFetch(() => json(200, { access_token: 'a2', refresh_token: 'r2' }));
    const tab = originLocks();
    expect(await tab().refresh('a1')).toBe('a2');
    expect(await tab().refresh('a1')).toBe('a2');
    expect(f.to(REFRESH)).toHaveLength(1);
  });
});
