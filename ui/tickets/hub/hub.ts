// The live ticket hub: one socket per open workspace to the organization's
// server. Every message becomes the window event `ticketHubMessage` and the
// notification centre's alert; `hubConnected` tells the lists how often to poll.
import {
  currentUserId,
  getAccessToken,
  getOrganization,
  getOrganizationToken,
  readTrimmed,
  renewSocketToken,
  SOCKET_TOKEN_ENDED,
  tokenBelongsToOtherOrganization,
  tokenExpired,
} from '../../session';
import type { OrganizationRecord } from '../../session';
import { reconnectDelay } from '../../session/reconnect';
import { raiseHubAlert, type HubMessage } from '../../shell/notifications/alerts';

export const TICKET_HUB_EVENT = 'ticketHubMessage';

/** The detail of `ticketHubMessage`: the server's message, `data` copied, and whether it is the user's own. */
export interface TicketHubMessage {
  type: string;
  data: Record<string, unknown>;
  is_own_message: boolean;
  [member: string]: unknown;
}

// ---- the shared flag -------------------------------------------------------

type Listener = (connected: boolean) => void;
let connected = false;
const listeners = new Set<Listener>();

function setConnected(value: boolean): void {
  if (connected === value) return;
  connected = value;
  for (const listener of [...listeners]) {
    try {
      listener(value);
    } catch {
      // one screen's failure does not stop the others
    }
  }
}

/** True exactly while the hub's socket is open. */
export const hubConnected = {
  get: (): boolean => connected,
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export type HubConnectionState = 'idle' | 'connecting' | 'live' | 'reconnecting' | 'offline';
export interface HubStatus {
  state: HubConnectionState;
  /** When the next attempt starts (epoch ms); null while it waits for the window or the network. */
  retryAt: number | null;
}

let status: HubStatus = { state: 'idle', retryAt: null };
const statusListeners = new Set<() => void>();

function setStatus(state: HubConnectionState, retryAt: number | null = null): void {
  if (status.state === state && status.retryAt === retryAt) return;
  status = { state, retryAt };
  for (const l of [...statusListeners]) l();
}

/** What the workspace shows of the hub's connection. */
export const hubStatus = {
  get: (): HubStatus => status,
  subscribe(listener: () => void): () => void {
    statusListeners.add(listener);
    return () => statusListeners.delete(listener);
  },
};

// ---- the connection --------------------------------------------------------

const CONNECTING = 0;
const OPEN = 1;

interface HubState {
  /** The nickname the workspace shows; null once disconnected. */
  nick: string | null;
  socket: WebSocket | null;
  timer: ReturnType<typeof setTimeout> | null;
  attempts: number;
  /** The server ended the last socket's token: renew before the next one. */
  renewFirst: boolean;
  /** A renewal is running; its end opens the socket. */
  renewing: boolean;
  /** The access token stored when the last socket opened: a renewal after its close starts from it. */
  openedWith: string | null;
}

const state: HubState = { nick: null, socket: null, timer: null, attempts: 0, renewFirst: false, renewing: false, openedWith: null };

const isLive = (socket: WebSocket | null): boolean => socket !== null && (socket.readyState === CONNECTING || socket.readyState === OPEN);
const isHidden = (): boolean => typeof document !== 'undefined' && document.visibilityState === 'hidden';
const isOffline = (): boolean => typeof navigator !== 'undefined' && navigator.onLine === false;

/** The bearer the request client sends to this organization: its own organization token, else the access token. */
export function hubBearer(record: OrganizationRecord): string {
  const orgToken = getOrganizationToken();
  if (orgToken && !tokenBelongsToOtherOrganization(orgToken, readTrimmed(record.id))) return orgToken;
  return getAccessToken() ?? '';
}

/** The socket address of an organization's hub. */
export function hubAddress(record: OrganizationRecord, token: string): string {
  const server = String(record.server_url ?? '').replace(/\/+$/, '');
  const scheme = server.startsWith('https') ? 'wss' : 'ws';
  const rest = server.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
  return `${scheme}://${rest}/api/tickets/ws?token=${encodeURIComponent(token)}&organization_id=${encodeURIComponent(readTrimmed(record.id))}`;
}

function clearTimer(): void {
  if (state.timer !== null) clearTimeout(state.timer);
  state.timer = null;
}

/** Closes the current socket with its handlers detached, so nothing it does later reaches the hub. */
function dropSocket(): void {
  const old = state.socket;
  state.socket = null;
  if (!old) return;
  old.onopen = null;
  old.onmessage = null;
  old.onerror = null;
  old.onclose = null;
  try {
    old.close();
  } catch {
    // already closing
  }
}

function scheduleReconnect(): void {
  clearTimer();
  // Hidden or offline: the next visibility or online event reconnects.
  if (isOffline()) return setStatus('offline');
  if (isHidden()) return setStatus('reconnecting');
  state.attempts += 1;
  // The first retry waits one to two seconds.
  const delay = reconnectDelay(state.attempts);
  setStatus('reconnecting', Date.now() + delay);
  state.timer = setTimeout(() => {
    state.timer = null;
    open();
  }, delay);
}

/** Renews the session's token, then opens (or backs off); a refused renewal leaves the hub closed. */
function renewThenOpen(nick: string, seen: string | null): void {
  state.renewFirst = false;
  if (state.renewing) return;
  state.renewing = true;
  // A token stored since `seen` (by this tab or another) is taken without a new refresh.
  void renewSocketToken(seen).then((outcome) => {
    state.renewing = false;
    if (state.nick !== nick || isLive(state.socket)) return;
    if (outcome === 'renewed') open(true);
    else if (outcome === 'retry') scheduleReconnect();
  });
}

function open(renewed = false): void {
  clearTimer();
  setConnected(false);
  const nick = state.nick;
  const record = nick ? getOrganization(nick) : null;
  const token = record ? hubBearer(record) : (getAccessToken() ?? '');
  if (!token || !nick || !record || !record.server_url || readTrimmed(record.id) === '') {
    // A socket of another organization must not stay open for this workspace.
    dropSocket();
    setStatus('idle');
    return;
  }
  dropSocket();
  setStatus('connecting');
  // A lapsed token would only be refused: renew it first (once per attempt).
  if (!renewed && (state.renewFirst || tokenExpired(token))) {
    renewThenOpen(nick, state.renewFirst ? state.openedWith : getAccessToken());
    return;
  }
  state.openedWith = getAccessToken();

  let socket: WebSocket;
  try {
    socket = new WebSocket(hubAddress(record, token));
  } catch (error) {
    console.warn('[TicketHub] Could not open the socket', error);
    scheduleReconnect();
    return;
  }
  state.socket = socket;
  socket.onopen = () => {
    state.attempts = 0;
    setConnected(true);
    setStatus('live');
    console.info('[TicketHub] Connected');
  };
  socket.onmessage = (event: MessageEvent) => {
    let message: unknown;
    try {
      message = JSON.parse(String(event.data));
    } catch {
      return;
    }
    try {
      dispatchHubMessage(message);
    } catch {
      // a message that cannot be handled is dropped
    }
  };
  socket.onerror = () => {
    try {
      socket.close();
    } catch {
      // already closing
    }
  };
  socket.onclose = (event: CloseEvent) => {
    if (state.socket !== socket) return;
    state.socket = null;
    setConnected(false);
    const reason = event.reason ? `: ${event.reason}` : '';
    console.info(`[TicketHub] Closed (code ${event.code}${reason}), retry #${state.attempts + 1}`);
    if (event.code === SOCKET_TOKEN_ENDED) state.renewFirst = true;
    scheduleReconnect();
  };
}

/**
 * Opens the hub for a workspace's nickname. Nothing happens when that nickname's socket is already
 * open or connecting; a new nickname starts the back-off afresh.
 */
export function connectHub(nick: string): void {
  if (nick === state.nick && isLive(state.socket)) return;
  if (nick !== state.nick) state.attempts = 0;
  state.nick = nick;
  open();
}

/** Ends every state at once: no timer, no socket, the flag down. */
export function disconnectHub(): void {
  state.nick = null;
  state.renewFirst = false;
  clearTimer();
  setConnected(false);
  dropSocket();
  state.attempts = 0;
  setStatus('idle');
}

/** The window became visible or the browser came back online: reconnect at once when the socket is down. */
export function wakeHub(): void {
  if (state.nick === null) return;
  if (isHidden() || isOffline() || isLive(state.socket)) return;
  state.attempts = 0;
  clearTimer();
  open();
}

/** Sends a frame on the open socket; false when there is none. */
export function sendHubFrame(frame: Record<string, unknown>): boolean {
  const socket = state.socket;
  if (!socket || socket.readyState !== OPEN) return false;
  try {
    socket.send(JSON.stringify(frame));
    return true;
  } catch {
    return false;
  }
}

// ---- dispatch --------------------------------------------------------------

/** Re-broadcasts one server message to the window and raises its alert. */
export function dispatchHubMessage(message: unknown): void {
  if (typeof message !== 'object' || message === null || Array.isArray(message)) return;
  const raw = message as { type?: unknown; data?: unknown };
  if (typeof raw.type !== 'string') return;

  const visible = typeof document === 'undefined' || document.visibilityState === 'visible';
  const ownId = currentUserId() ?? '';
  const path = typeof location === 'undefined' ? '' : location.pathname;

  const data = typeof raw.data === 'object' && raw.data !== null && !Array.isArray(raw.data) ? { ...(raw.data as Record<string, unknown>) } : {};
  const sender = readTrimmed(data.sender_id);
  const detail: TicketHubMessage = { ...(raw as Record<string, unknown>), type: raw.type, data, is_own_message: ownId !== '' && sender === ownId };

  try {
    window.dispatchEvent(new CustomEvent<TicketHubMessage>(TICKET_HUB_EVENT, { detail }));
  } catch {
    // listeners' failures are theirs
  }
  raiseHubAlert(detail as HubMessage, { ownId, path, visible });
}

/** Subscribes to `ticketHubMessage`; answers the unsubscribe function. */
export function onTicketHubMessage(listener: (message: TicketHubMessage) => void): () => void {
  const handler = (event: Event) => listener((event as CustomEvent<TicketHubMessage>).detail);
  window.addEventListener(TICKET_HUB_EVENT, handler);
  return () => window.removeEventListener(TICKET_HUB_EVENT, handler);
}

/** Lets a screen tell the others that it has just marked a ticket read. */
export function dispatchMarkAsRead(ticketId: string): void {
  window.dispatchEvent(
    new CustomEvent<TicketHubMessage>(TICKET_HUB_EVENT, { detail: { type: 'MARK_AS_READ', data: { ticket_id: ticketId }, is_own_message: false } }),
  );
}
