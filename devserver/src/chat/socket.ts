// The conversation socket "/api/chat/{ticket}/ws?token=…": every message of
// the ticket is pushed to its open sockets (the sender's included), and a
// client frame {content, type: 1[, view_type: 1]} posts a message.
import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';
import type { Ctx } from '../context';
import { HttpError } from '../http/envelope';
import { Bucket, waitText } from '../http/rateLimit';
import { type AccessMemo, currentAccess, type SocketHolder } from '../sockets/access';
import { resolveCaller, type Caller } from '../tenant/caller';
import { refuseUpgrade } from '../sockets/refuse';
import { keepClient, upgradeChecked } from '../sockets/upgrade';
import { stallOf } from '../testing/stall';
import {
  chatTicket,
  CLIENT_ID_RE,
  CLIENT_ID_RULE,
  MAX_TEXT_BYTES,
  messageByClientId,
  onMessage,
  postMessage,
  utf8Bytes,
  VIEW_NOTE,
  type MessageJson,
} from './messages';

const PATH_RE = /^\/api\/chat\/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\/ws$/i;

interface Client extends SocketHolder {
  ws: WebSocket;
  ticketId: string;
  userId: string;
  canNote: boolean;
  stopExpiry: () => void;
  frames: Bucket;
}

const CHAT_NEEDS: [string, string][] = [['chat', 'read']];

/** Whether an upgrade request is for a chat socket (the ticket hub leaves those alone). */
export function isChatSocketPath(pathname: string): boolean {
  return pathname.startsWith('/api/chat/');
}

export class ChatSockets {
  private clients = new Set<Client>();
  private wss = new WebSocketServer({ noServer: true, maxPayload: MAX_TEXT_BYTES * 2 + 1024 });

  constructor(private ctx: Ctx) {
    onMessage(ctx, (ticketId, message) => this.broadcast(ticketId, message));
  }

  attach(server: Server, tenant: number): void {
    server.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
      let url: URL;
      try {
        url = new URL(req.url ?? '/', 'http://devserver.invalid');
      } catch {
        return;
      }
      if (!isChatSocketPath(url.pathname)) return;
      socket.on('error', () => socket.destroy());
      const m = PATH_RE.exec(url.pathname);
      if (!m) return refuseUpgrade(socket, 404, 'No socket at this path');
      const origin = req.headers.origin;
      if (origin && !this.ctx.settings.allowedOrigins.has(origin)) return refuseUpgrade(socket, 403, 'Origin not allowed');
      const token = url.searchParams.get('token') ?? undefined;
      const check = () => {
        // The socket names only the ticket; the ticket names the organization.
        const owner = this.ctx.store.get<{ org_id: string }>(
          'SELECT t.org_id FROM tickets t JOIN organizations o ON o.id = t.org_id WHERE t.id = ? AND o.tenant = ?',
          m[1].toLowerCase(),
          tenant,
        );
        if (!owner) throw new HttpError(404, 'Ticket not found');
        const c = resolveCaller(this.ctx, tenant, token, url.searchParams.get('organization_id') ?? owner.org_id);
        c.need('chat', 'read');
        return { c, ticketId: chatTicket(this.ctx, c.org.id, m[1].toLowerCase()).id };
      };
      upgradeChecked(this.wss, { req, socket, head }, check, (ws, { c, ticketId }) => {
        const client: Client = {
          ws,
          tenant,
          token,
          orgId: c.org.id,
          needs: CHAT_NEEDS,
          ticketId,
          userId: c.user.id,
          canNote: c.can('chat', 'create'),
          stopExpiry: () => {},
          frames: new Bucket(this.ctx.settings.limits.chatFrameBurst, this.ctx.settings.limits.chatFramesPerSecond, () => this.ctx.clock.now()),
        };
        keepClient(this.ctx, c, this.clients, client, () => this.check(client));
        ws.on('message', (data, isBinary) => {
          const text = isBinary ? null : data.toString();
          stallOf(this.ctx).run(() => this.receive(tenant, c, token, client, text));
        });
      });
    });
  }

  private receive(tenant: number, c: Caller, token: string | undefined, client: Client, text: string | null) {
    // A refusal names the frame's client id, so the sender knows which message it was.
    let refusedId: string | undefined;
    const fail = (message: string) => {
      if (client.ws.readyState === client.ws.OPEN) client.ws.send(JSON.stringify({ type: 'error', message, ...(refusedId ? { client_id: refusedId } : {}) }));
    };
    const wait = client.frames.take();
    let frame: unknown = undefined;
    try {
      if (text !== null) frame = JSON.parse(text);
    } catch {
      frame = undefined;
    }
    const fields = typeof frame === 'object' && frame !== null ? (frame as Record<string, unknown>) : null;
    const { content, type, view_type, client_id } = fields ?? {};
    if (typeof client_id === 'string' && CLIENT_ID_RE.test(client_id)) refusedId = client_id;
    if (wait > 0) {
      if (client.ws.readyState === client.ws.OPEN)
        client.ws.send(
          JSON.stringify({
            type: 'error',
            message: `Too many messages: wait ${waitText(wait)} before sending more`,
            retry_after_ms: wait,
            ...(refusedId ? { client_id: refusedId } : {}),
          }),
        );
      return;
    }
    if (text === null || frame === undefined) return fail('Frames must be JSON text');
    if (!fields) return fail('A frame is a JSON object');
    if (client_id !== undefined && !refusedId) return fail(CLIENT_ID_RULE);
    if (type !== 1) return fail('Only messages of type 1 can be sent');
    if (typeof content !== 'string' || content.trim() === '') return fail('content must be a non-empty text');
    if (utf8Bytes(content) > MAX_TEXT_BYTES) return fail(`content is larger than ${MAX_TEXT_BYTES} bytes`);
    if (view_type !== undefined && view_type !== 0 && view_type !== 1) return fail('view_type must be 0 or 1');
    if (!client.canNote) return fail('Your role does not allow create on chat');
    try {
      // Rights and the ticket are checked again: the socket may outlive a change.
      const fresh = resolveCaller(this.ctx, tenant, token, c.org.id);
      fresh.need('chat', 'create');
      const t = chatTicket(this.ctx, fresh.org.id, client.ticketId);
      // A re-send of a message already stored only confirms it to the sender again.
      const earlier = typeof client_id === 'string' ? messageByClientId(this.ctx, tenant, fresh, t.id, client_id) : null;
      if (earlier) {
        if (client.ws.readyState === client.ws.OPEN) client.ws.send(JSON.stringify(earlier));
        return;
      }
      postMessage(this.ctx, tenant, fresh, t, content, {
        viewType: view_type === 1 ? VIEW_NOTE : 0,
        clientId: typeof client_id === 'string' ? client_id : undefined,
      });
    } catch (e) {
      fail(e instanceof HttpError ? e.message : 'The message could not be stored');
      // An ended session or a lost right to read ends the socket; the client reconnects with its new token.
      this.check(client);
    }
  }

  /** The client's caller while it may read the ticket's conversation; otherwise the socket is closed. */
  private check(client: Client, memo?: AccessMemo) {
    if (client.ws.readyState !== client.ws.OPEN) return null;
    const a = currentAccess(this.ctx, client, (c) => chatTicket(this.ctx, c.org.id, client.ticketId), memo, client.ticketId);
    if (a.ok) return a.caller;
    client.ws.close(a.code, a.reason);
    return null;
  }

  private broadcast(ticketId: string, message: MessageJson) {
    const frame = JSON.stringify(message);
    stallOf(this.ctx).run(() => {
      const memo: AccessMemo = new Map();
      for (const cl of this.clients) if (cl.ticketId === ticketId && this.check(cl, memo)) cl.ws.send(frame);
    });
  }

  recheck(): void {
    const memo: AccessMemo = new Map();
    for (const cl of this.clients) this.check(cl, memo);
  }

  count(): number {
    return this.clients.size;
  }

  closeAll(code = 1012, reason = 'server closed the connection'): void {
    for (const cl of this.clients) cl.ws.close(code, reason);
  }

  shutdown(): void {
    for (const cl of this.clients) {
      cl.stopExpiry();
      cl.ws.terminate();
    }
    this.clients.clear();
    this.wss.close();
  }
}
