// The per-ticket chat socket with its reconnect back-off.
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

/** The wait before retry `attempt` (counted from 0): half the cap plus a random half, cap = min(1 s × 2^attempt, 30 s). */
export function backoffDelay(attempt: number, random = Math.random): number {
  const cap = Math.min(1000 * 2 ** attempt, 30_000);
  return Math.round(cap / 2 + random() * (cap / 2));
}

export interface ChatConnection {
  send(frame: object): boolean;
  isOpen(): boolean;
  /** Skips the pending wait and tries again now (the window came back, the network returned). */
  reconnectNow(): void;
  close(): void;
}

type SocketFactory = (url: string) => WebSocket;

/** Opens the socket and keeps it open until `close`; each reconnect uses the same url. */
export function connectChat(url: string, h: ChatSocketHandlers, make: SocketFactory = (u) => new WebSocket(u)): ChatConnection {
  let ws: WebSocket | null = null;
  let attempt = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let closed = false;

  const open = () => {
    if (closed) return;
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
      const delay = backoffDelay(attempt);
      attempt += 1;
      console.log(`Chat disconnected (code ${e.code}); retry #${attempt} in ${delay}ms`);
      timer = setTimeout(() => {
        timer = null;
        open();
      }, delay);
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
