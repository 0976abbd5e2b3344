import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentBearer, getAccessToken, readTokenClaims, storeTokens } from '../../session';
import { fakeFetch, json, jwt } from '../../session/testSupport';
import { navigateTo } from '../../shell/navigation';
import { connectChat } from './socket';

vi.mock('../../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined), setRouter: vi.fn() }));

class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  onopen: ((e: Event) => void) | null = null;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  onclose: ((e: CloseEvent) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  close() {
    this.readyState = 3;
  }
  drop(code: number) {
    this.readyState = 3;
    this.onclose?.({ code, reason: '' } as CloseEvent);
  }
}

const handlers = { onOpen: vi.fn(), onMessage: vi.fn(), onClose: vi.fn() };
const seconds = () => Math.floor(Date.now() / 1000);
const address = () => `ws://127.0.0.1:4801/api/chat/t1/ws?token=${encodeURIComponent(currentBearer())}`;
const tokenOf = (s: FakeSocket) => new URL(s.url).searchParams.get('token');
const flush = async () => {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  FakeSocket.made = [];
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the chat socket after its token lapses', () => {
  it.each([
    ['renewed', 200, true],
    ['refused', 401, false],
  ] as const)('a 4401 close with the renewal %s reconnects with the new token, or stays closed', async (_name, status, reconnects) => {
    storeTokens(jwt({ user_id: 'u1', exp: seconds() + 900 }), 'refresh');
    const f = fakeFetch(() =>
      status === 200 ? json(200, { access_token: jwt({ user_id: 'u1', exp: seconds() + 900, n: 'fresh' }), refresh_token: 'r2' }) : json(401, {}),
    );
    const conn = connectChat(address, handlers, (u) => new FakeSocket(u) as unknown as WebSocket);
    FakeSocket.made[0].drop(4401);
    await vi.advanceTimersByTimeAsync(1000);
    await flush();
    await vi.advanceTimersByTimeAsync(1000);
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
    if (reconnects) {
      expect(FakeSocket.made).toHaveLength(2);
      expect(readTokenClaims(tokenOf(FakeSocket.made[1]))?.n).toBe('fresh');
      expect(navigateTo).not.toHaveBeenCalled();
    } else {
      await vi.advanceTimersByTimeAsync(60_000);
      expect(FakeSocket.made).toHaveLength(1);
      expect(getAccessToken()).toBeNull();
      expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
    }
    conn.close();
  });

  it('renews an expired token before reconnecting, and reconnects after an ordinary drop with the stored token', async () => {
    storeTokens(jwt({ user_id: 'u1', exp: seconds() + 30 }), 'refresh');
    const f = fakeFetch(() => json(200, { access_token: jwt({ user_id: 'u1', exp: seconds() + 900, n: 'fresh' }), refresh_token: 'r2' }));
    const conn = connectChat(address, handlers, (u) => new FakeSocket(u) as unknown as WebSocket);
    await vi.advanceTimersByTimeAsync(60_000);
    FakeSocket.made[0].drop(1006);
    await vi.advanceTimersByTimeAsync(1000);
    await flush();
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
    expect(readTokenClaims(tokenOf(FakeSocket.made.at(-1)!))?.n).toBe('fresh');
    FakeSocket.made.at(-1)!.drop(1006);
    await vi.advanceTimersByTimeAsync(2000);
    expect(tokenOf(FakeSocket.made.at(-1)!)).toBe(getAccessToken());
    expect(f.to('/api/auth/refresh')).toHaveLength(1);
    conn.close();
  });
});
