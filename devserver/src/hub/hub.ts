// The live ticket hub: WebSocket "/api/tickets/ws?token=…&organization_id=…" on
// every tenant server. The server only pushes; frames from clients are ignored.
import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';
import type { Ctx, HubApi, HubEvent } from '../context';
import { HttpError } from '../http/envelope';
import { type AccessMemo, atExpiry, currentAccess, type SocketHolder, visibleData } from '../sockets/access';
import { resolveCaller } from '../tenant/caller';
import { stallOf } from '../testing/stall';

interface Client extends SocketHolder {
  ws: WebSocket;
  orgId: string;
  userId: string;
  alive: boolean;
  stopExpiry: () => void;
}

const HUB_NEEDS: [string, string][] = [['ticket', 'read']];

const STATUS_TEXT: Record<number, string> = { 400: 'Bad Request', 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found' };

function refuse(socket: Duplex, status: number, message: string) {
  const body = JSON.stringify({ success: false, message });
  socket.write(
    `HTTP/1.1 ${status} ${STATUS_TEXT[status] ?? 'Error'}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
  );
  socket.destroy();
}

export class TicketHub implements HubApi {
  private clients = new Set<Client>();
  private wss = new WebSocketServer({ noServer: true, maxPayload: 4096 });
  private heartbeat: NodeJS.Timeout;
  private ctx!: Ctx;

  constructor() {
    this.heartbeat = setInterval(() => {
      for (const c of this.clients) {
        if (!c.alive) {
          c.ws.terminate();
          continue;
        }
        c.alive = false;
        c.ws.ping();
      }
    }, 30_000);
    this.heartbeat.unref();
  }

  bind(ctx: Ctx) {
    this.ctx = ctx;
  }

  attach(server: Server, tenant: number): void {
    server.on('upgrade', (req: IncomingMessage, socket: Duplex, head: Buffer) => {
      socket.on('error', () => socket.destroy());
      let url: URL;
      try {
        url = new URL(req.url ?? '/', 'http://devserver.invalid');
      } catch {
        return refuse(socket, 400, 'Malformed request URL');
      }
      if (url.pathname.startsWith('/api/chat/')) return; // the chat sockets answer these
      if (url.pathname !== '/api/tickets/ws') return refuse(socket, 404, 'No socket at this path');
      const origin = req.headers.origin;
      if (origin && !this.ctx.settings.allowedOrigins.has(origin)) return refuse(socket, 403, 'Origin not allowed');
      const token = url.searchParams.get('token') ?? undefined;
      let c: ReturnType<typeof resolveCaller>;
      try {
        c = resolveCaller(this.ctx, tenant, token, url.searchParams.get('organization_id') ?? undefined);
        if (!url.searchParams.get('organization_id')) throw new HttpError(400, 'organization_id is required');
        for (const [resource, action] of HUB_NEEDS) c.need(resource, action);
      } catch (e) {
        if (e instanceof HttpError) return refuse(socket, e.status, e.message);
        return refuse(socket, 400, 'Bad request');
      }
      this.wss.handleUpgrade(req, socket, head, (ws) => {
        const client: Client = { ws, tenant, token, orgId: c.org.id, userId: c.user.id, needs: HUB_NEEDS, alive: true, stopExpiry: () => {} };
        client.stopExpiry = atExpiry(this.ctx, c, () => this.check(client));
        this.clients.add(client);
        ws.on('pong', () => (client.alive = true));
        ws.on('close', () => {
          client.stopExpiry();
          this.clients.delete(client);
        });
        ws.on('error', () => ws.terminate());
        ws.on('message', () => {});
      });
    });
  }

  /** The client's caller while its right holds; otherwise the socket is closed with the reason. */
  private check(client: Client, memo?: AccessMemo) {
    if (client.ws.readyState !== client.ws.OPEN) return null;
    const a = currentAccess(this.ctx, client, undefined, memo);
    if (a.ok) return a.caller;
    client.ws.close(a.code, a.reason);
    return null;
  }

  publish(orgId: string, event: HubEvent, onlyUserIds?: string[]): void {
    const deliver = () => {
      const memo: AccessMemo = new Map();
      // Receivers see one of few forms of the event; each is serialised once.
      const frames = new Map<Record<string, unknown>, string>();
      for (const client of this.clients) {
        if (client.orgId !== orgId) continue;
        if (onlyUserIds && !onlyUserIds.includes(client.userId)) continue;
        const c = this.check(client, memo);
        if (!c) continue;
        const data = visibleData(c, event.data);
        let frame = frames.get(data);
        if (frame === undefined) {
          frame = JSON.stringify({ ...event, data });
          frames.set(data, frame);
        }
        client.ws.send(frame);
      }
    };
    if (this.ctx) stallOf(this.ctx).run(deliver);
    else deliver();
  }

  recheck(): void {
    const memo: AccessMemo = new Map();
    for (const client of this.clients) this.check(client, memo);
  }

  closeAll(code = 1012, reason = 'server closed the connection'): void {
    for (const c of this.clients) c.ws.close(code, reason);
  }

  closeUser(userId: string, code = 4401, reason = 'session ended'): void {
    for (const c of this.clients) if (c.userId === userId) c.ws.close(code, reason);
  }

  online(orgId: string, userId: string): boolean {
    for (const c of this.clients) if (c.orgId === orgId && c.userId === userId) return true;
    return false;
  }

  count(): number {
    return this.clients.size;
  }

  shutdown(): void {
    clearInterval(this.heartbeat);
    for (const c of this.clients) {
      c.stopExpiry();
      c.ws.terminate();
    }
    this.clients.clear();
    this.wss.close();
  }
}
