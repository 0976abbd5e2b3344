import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storeOrganizationToken, storeTokens } from '../../session';
import { fakeFetch, json, jwt } from '../../session/testSupport';
import { getAccessToken, readTokenClaims } from '../../session';
import { navigateTo } from '../../shell/navigation';
import { useNotificationCentre } from '../../shell/notifications/store';
import { enterWorkspace, fakeTenant, flush, NICK, ORG_ID, resetVisibility, setHidden, useCentreTimers } from '../../shell/notifications/testing';
import { saveOrganization } from '../../session';
import { connectHub, disconnectHub, hubConnected, hubStatus, onTicketHubMessage, TICKET_HUB_EVENT, type TicketHubMessage } from './hub';
import { ticketHubPlugin } from './plugin';

vi.mock('../../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined), setRouter: vi.fn() }));

/** A socket that does nothing until the test opens, feeds or closes it. */
class FakeSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  onopen: ((e: Event) => void) | null = null;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: Event) => void) | null = null;
  onclose: ((e: CloseEvent) => void) | null = null;
  closeCalls = 0;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  close() {
    this.closeCalls += 1;
    this.readyState = 2;
  }
  // Test side.
  accept() {
    this.readyState = 1;
    this.onopen?.(new Event('open'));
  }
  send(message: unknown) {
    this.onmessage?.(new MessageEvent('message', { data: typeof message === 'string' ? message : JSON.stringify(message) }));
  }
  drop(code = 1006, reason = '') {
    this.readyState = 3;
    this.onclose?.({ code, reason } as CloseEvent);
  }
}
const last = () => FakeSocket.made[FakeSocket.made.length - 1];
const ME = 'u-me';

beforeEach(() => {
  useCentreTimers();
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  vi.spyOn(console, 'info').mockImplementation(() => {});
  localStorage.clear();
  fakeTenant();
  enterWorkspace();
  storeTokens(jwt({ user_id: ME, sub: 'other' }), 'refresh');
});

afterEach(() => {
  disconnectHub();
  resetVisibility();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the socket address', () => {
  it.each([
    ['https://t.example.com/', 'wss://t.example.com/api/tickets/ws'],
    ['http://127.0.0.1:4801', 'ws://127.0.0.1:4801/api/tickets/ws'],
  ])('%s gives %s with the bearer and organization', (server, base) => {
    saveOrganization({ id: ORG_ID, name: 'Acme', nick_name: NICK, server_url: server });
    storeOrganizationToken(jwt({ user_id: ME, org_id: ORG_ID, n: 'a+b/c' }));
    connectHub(NICK);
    const url = new URL(last().url);
    expect(`${url.protocol}//${url.host}${url.pathname}`).toBe(base);
    expect(url.searchParams.get('token')).toBe(localStorage.getItem('app_access_token'));
    expect(url.searchParams.get('organization_id')).toBe(ORG_ID);
  });

  it('sends the access token when the organization token belongs to another organization', () => {
    storeOrganizationToken(jwt({ org_id: 'someone-else' }));
    connectHub(NICK);
    expect(new URL(last().url).searchParams.get('token')).toBe(localStorage.getItem('access_token'));
  });

  it('opens nothing and schedules nothing without a token or a record', () => {
    localStorage.removeItem('access_token');
    connectHub(NICK);
    connectHub('nobody');
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.made).toHaveLength(0);
    expect(hubConnected.get()).toBe(false);
  });
});

describe('messages', () => {
  it('hands an own message to the screens flagged as own, without a toast, and still reloads the list', async () => {
    const seen: TicketHubMessage[] = [];
    const stop = onTicketHubMessage((m) => seen.push(m));
    connectHub(NICK);
    last().accept();
    const data = { ticket_id: 't1', ticket_number: 'T-1', sender_id: ME, sender_name: 'Me', preview: 'hi' };
    last().send({ type: 'NEW_MESSAGE', data });
    last().send({ type: 'NEW_MESSAGE', data: { ...data, sender_id: 'u-other', sender_name: 'Ann' } });
    stop();

    expect(seen.map((m) => m.is_own_message)).toEqual([true, false]);
    expect(seen[0].data).toEqual(data);
    expect(seen[0].data).not.toBe(data);
    const toasts = useNotificationCentre.getState().toasts;
    expect(toasts.map((t) => t.title)).toEqual(['T-1 · Ann']);

    const tenant = fakeTenant();
    vi.advanceTimersByTime(1500);
    await flush();
    expect(tenant.to('/api/notifications')).toHaveLength(1);
  });

  it('flags nothing as own when the user id cannot be read', () => {
    storeTokens('not-a-token', 'refresh');
    const seen: TicketHubMessage[] = [];
    const stop = onTicketHubMessage((m) => seen.push(m));
    connectHub(NICK);
    last().send({ type: 'NEW_MESSAGE', data: { sender_id: '' } });
    stop();
    expect(seen[0].is_own_message).toBe(false);
  });

  it('drops frames that are not JSON objects with a type and keeps listening', () => {
    const seen: string[] = [];
    const handler = (e: Event) => seen.push((e as CustomEvent<TicketHubMessage>).detail.type);
    window.addEventListener(TICKET_HUB_EVENT, handler);
    connectHub(NICK);
    for (const frame of ['{oops', '"text"', 'null', '[1]', '{"data":{}}']) last().send(frame);
    last().send({ type: 'UNREAD_COUNT', data: { ticket_id: 't', unread_count: 2 } });
    window.removeEventListener(TICKET_HUB_EVENT, handler);
    expect(seen).toEqual(['UNREAD_COUNT']);
    expect(useNotificationCentre.getState().notifications).toHaveLength(0);
  });
});

describe('reconnection', () => {
  it('backs off across five failed attempts and starts over after an open', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.999);
    connectHub(NICK);
    const bounds = [2000, 4000, 8000, 16000, 30000];
    for (const bound of bounds) {
      const before = FakeSocket.made.length;
      last().drop();
      vi.advanceTimersByTime(bound - 50);
      expect(FakeSocket.made).toHaveLength(before);
      vi.advanceTimersByTime(50);
      expect(FakeSocket.made).toHaveLength(before + 1);
    }
    last().accept();
    expect(hubConnected.get()).toBe(true);
    last().drop(1012, 'server closed the connection');
    expect(hubConnected.get()).toBe(false);
    expect(console.info).toHaveBeenLastCalledWith('[TicketHub] Closed (code 1012: server closed the connection), retry #1');
    const before = FakeSocket.made.length;
    vi.advanceTimersByTime(2000);
    expect(FakeSocket.made).toHaveLength(before + 1);
  });

  it('closes on an error and retries through the close', () => {
    connectHub(NICK);
    const socket = last();
    socket.onerror?.(new Event('error'));
    expect(socket.closeCalls).toBe(1);
    socket.drop();
    expect(console.info).toHaveBeenLastCalledWith('[TicketHub] Closed (code 1006), retry #1');
    vi.advanceTimersByTime(2000);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it('schedules nothing after a close while hidden or offline; showing the window or coming online reconnects at once', () => {
    connectHub(NICK);
    last().accept();
    setHidden(true);
    last().drop();
    vi.advanceTimersByTime(120_000);
    expect(FakeSocket.made).toHaveLength(1);

    // Hidden still: coming online does not wake it.
    ticketHubPlugin.online!(NICK);
    expect(FakeSocket.made).toHaveLength(1);
    setHidden(false);
    ticketHubPlugin.visible!(NICK);
    expect(FakeSocket.made).toHaveLength(2);

    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    last().drop();
    ticketHubPlugin.visible!(NICK);
    vi.advanceTimersByTime(120_000);
    expect(FakeSocket.made).toHaveLength(2);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    ticketHubPlugin.online!(NICK);
    expect(FakeSocket.made).toHaveLength(3);
  });

  it('a wake-up leaves an open or connecting socket alone', () => {
    connectHub(NICK);
    ticketHubPlugin.visible!(NICK);
    last().accept();
    ticketHubPlugin.online!(NICK);
    connectHub(NICK);
    expect(FakeSocket.made).toHaveLength(1);
  });
});

describe('the connection state shown', () => {
  it('reads connecting, live, reconnecting with the next attempt time, waiting while hidden, offline, and idle once left', () => {
    vi.setSystemTime(new Date('2024-05-01T10:00:00Z'));
    vi.spyOn(Math, 'random').mockReturnValue(0);
    connectHub(NICK);
    expect(hubStatus.get()).toEqual({ state: 'connecting', retryAt: null });
    last().accept();
    expect(hubStatus.get()).toEqual({ state: 'live', retryAt: null });
    last().drop();
    expect(hubStatus.get()).toEqual({ state: 'reconnecting', retryAt: Date.parse('2024-05-01T10:00:01Z') });
    vi.advanceTimersByTime(1000);
    expect(hubStatus.get().state).toBe('connecting');
    setHidden(true);
    last().drop();
    expect(hubStatus.get()).toEqual({ state: 'reconnecting', retryAt: null });
    setHidden(false);
    ticketHubPlugin.visible!(NICK);
    expect(hubStatus.get().state).toBe('connecting');
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    last().drop();
    expect(hubStatus.get()).toEqual({ state: 'offline', retryAt: null });
    disconnectHub();
    expect(hubStatus.get()).toEqual({ state: 'idle', retryAt: null });
  });
});

describe('a lapsed token', () => {
  const seconds = () => Math.floor(Date.now() / 1000);
  const fresh = () => jwt({ user_id: ME, exp: seconds() + 900, n: 'fresh' });
  function authServer(refresh: 'renews' | 'refuses') {
    return fakeFetch((req) => {
      if (!req.url.endsWith('/api/auth/refresh')) return json(200, { success: true });
      return refresh === 'renews' ? json(200, { access_token: fresh(), refresh_token: 'refresh-2' }) : json(401, { success: false });
    });
  }
  const tokenOf = (socket: FakeSocket) => new URL(socket.url).searchParams.get('token');

  it.each([
    ['the server closes the socket with 4401', 'close'],
    ['the stored token has expired when the hub reconnects', 'expired'],
  ] as const)('when %s, the hub renews the token once and reconnects with it', async (_name, how) => {
    const server = authServer('renews');
    storeTokens(jwt({ user_id: ME, exp: seconds() + (how === 'expired' ? 30 : 900) }), 'refresh');
    connectHub(NICK);
    last().accept();
    if (how === 'expired') {
      vi.advanceTimersByTime(30_000);
      last().drop(1012);
      vi.advanceTimersByTime(2000);
    } else {
      last().drop(4401, 'token expired');
    }
    await flush();
    vi.advanceTimersByTime(2000);
    await flush();
    expect(server.to('/api/auth/refresh')).toHaveLength(1);
    expect(tokenOf(last())).toBe(getAccessToken());
    expect(readTokenClaims(getAccessToken())?.n).toBe('fresh');
    last().accept();
    expect(hubConnected.get()).toBe(true);
    expect(navigateTo).not.toHaveBeenCalled();
  });

  it('takes a token refreshed meanwhile (by a request or another tab) without refreshing again', async () => {
    const server = authServer('renews');
    connectHub(NICK);
    last().accept();
    storeTokens(fresh(), 'refresh-2');
    last().drop(4401, 'token expired');
    vi.advanceTimersByTime(2000);
    await flush();
    expect(server.to('/api/auth/refresh')).toHaveLength(0);
    expect(readTokenClaims(tokenOf(last()))?.n).toBe('fresh');
  });

  it('ends the session when the renewal is refused, and opens nothing more', async () => {
    authServer('refuses');
    connectHub(NICK);
    last().drop(4401, 'token expired');
    await flush();
    const made = FakeSocket.made.length;
    vi.advanceTimersByTime(60_000);
    await flush();
    expect(FakeSocket.made).toHaveLength(made);
    expect(getAccessToken()).toBeNull();
    expect(navigateTo).toHaveBeenCalledWith('/login', { replace: false });
  });
});

describe('one socket at a time', () => {
  it('a late close or message of a replaced socket changes nothing', () => {
    saveOrganization({ id: 'org-2', name: 'Two', nick_name: 'two', server_url: 'http://two.test' });
    connectHub(NICK);
    const old = last();
    old.accept();
    connectHub('two');
    expect(old.closeCalls).toBe(1);
    const current = last();
    expect(new URL(current.url).searchParams.get('organization_id')).toBe('org-2');
    current.accept();

    const seen: TicketHubMessage[] = [];
    const stop = onTicketHubMessage((m) => seen.push(m));
    old.drop();
    old.send({ type: 'UNREAD_COUNT', data: {} });
    stop();
    vi.advanceTimersByTime(60_000);
    expect(hubConnected.get()).toBe(true);
    expect(FakeSocket.made).toHaveLength(2);
    expect(seen).toHaveLength(0);
  });

  it('leaving the workspace closes the socket and cancels a pending retry', () => {
    const stop = ticketHubPlugin.enter!(NICK) as () => void;
    last().drop();
    stop();
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.made).toHaveLength(1);
    ticketHubPlugin.visible!(NICK);
    expect(FakeSocket.made).toHaveLength(1);

    ticketHubPlugin.enter!(NICK);
    last().accept();
    const flags: boolean[] = [];
    const unsubscribe = hubConnected.subscribe((v) => flags.push(v));
    disconnectHub();
    unsubscribe();
    expect(last().closeCalls).toBe(1);
    expect(flags).toEqual([false]);
  });
});
