// The per-ticket chat socket with its reconnect back-off.
import { getAccessToken, renewSocketToken, SOCKET_TOKEN_ENDED, tokenExpired } from '../../session';
import { reconnectDelay } from '../../session/reconnect';
import type { ChatMessage } from './types';

export interface ChatSocketHandlers {
  onOpen(): void;
  onMessage(message: ChatMessage): void;
  /** The socket closed; the next attempt starts in `retryInMs`. */
  onClose(code: number, retryInMs: number): void;
}

/** "{ws|wss}://{host}/api/chat/{ticket}/ws?token=…" of the organization's server. */
export function chatSocketUrl(serverUrl: string, ticketId: string, token: string): string {
  const u = new URL(serverUrl);
  const scheme = serverUrl.startsWith('https') ? 'wss' : 'ws';
  return `${scheme}://${u.host}/api/chat/${encodeURIComponent(ticketId)}/ws?token=${encodeURIComponent(token)}`;
}

export interface ChatConnection {
  send(frame: object): boolean;
  isOpen(): boolean;
  /** Skips the pending wait and tries again now (the window came back, the network returned). */
  reconnectNow(): void;
  close(): void;
}

type SocketFactory = (url: string) => WebSocket;

function tokenIn(url: string): string | null {
  try {
    return new URL(url).searchParams.get('token');
  } catch {
    return null;
  }
}

/**
 * Opens the socket and keeps it open until `close`. A function address is read again for each
 * reconnect, so a refreshed token is used; a lapsed token (a 4401 close, or an expired one) is
 * renewed first, and a refused renewal leaves the socket closed.
 */
export function connectChat(address: string | (() => string), h: ChatSocketHandlers, make: SocketFactory = (u) => new WebSocket(u)): ChatConnection {
  let ws: WebSocket | null = null;
  let attempt = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let closed = false;
  let renewFirst = false;
  // The access token stored when the last socket opened: a renewal after its close starts from it.
  let openedWith: string | null = null;
  const urlNow = () => (typeof address === 'function' ? address() : address);

  const retry = () => {
    // The first retry waits half a second to a second.
    const delay = Math.round(reconnectDelay(attempt));
    attempt += 1;
    timer = setTimeout(() => {
      timer = null;
      open();
    }, delay);
    return delay;
  };

  const open = (renewed = false) => {
    if (closed) return;
    const url = urlNow();
    if (!renewed && (renewFirst || tokenExpired(tokenIn(url)))) {
      const seen = renewFirst ? openedWith : getAccessToken();
      renewFirst = false;
      void renewSocketToken(seen).then((outcome) => {
        if (closed) return;
        if (outcome === 'renewed') open(true);
        else if (outcome === 'retry') retry();
      });
      return;
    }
    openedWith = getAccessToken();
    const s = make(url);
    ws = s;
    s.onopen = () => {
      attempt = 0;
      console.log('Connected to chat');
      h.onOpen();
    };
    s.onmessage = (e) => {
      try {
        const m = JSON.parse(String(e.data)) as ChatMessage;
        if (m && typeof m === 'object' && !Array.isArray(m)) h.onMessage(m);
      } catch (err) {
        console.error('Chat frame could not be read', err);
      }
    };
    s.onerror = (e) => console.error('Chat socket error', e);
    s.onclose = (e) => {
      if (closed) return;
      if (e.code === SOCKET_TOKEN_ENDED) renewFirst = true;
      const delay = retry();
      console.log(`Chat disconnected (code ${e.code}); retry #${attempt} in ${delay}ms`);
      h.onClose(e.code, delay);
    };
  };
  open();

  return {
    send(frame) {
      if (!ws || ws.readyState !== WebSocket.OPEN) return false;
      ws.send(JSON.stringify(frame));
      return true;
    },
    isOpen: () => !!ws && ws.readyState === WebSocket.OPEN,
    reconnectNow() {
      if (closed || timer === null) return;
      clearTimeout(timer);
      timer = null;
      attempt = 0;
      open();
    },
    close() {
      closed = true;
      if (timer) clearTimeout(timer);
      if (ws) {
        ws.onopen = ws.onmessage = ws.onerror = ws.onclose = null;
        ws.close();
      }
      ws = null;
    },
  };
}
