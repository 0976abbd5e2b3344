// The live ticket hub: WebSocket "/api/tickets/ws?token=…&organization_id=…" on
// every tenant server. The server only pushes; frames from clients are ignored.
import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';
import type { Ctx, HubApi, HubEvent } from '../context';
import { HttpError } from '../http/envelope';
import { resolveCaller } from '../tenant/caller';
import { stallOf } from '../testing/stall';

interface Client {
  ws: WebSocket;
  orgId: string;
  userId: string;
  alive: boolean;
}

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
      let orgId: string;
      let userId: string;
      try {
        const c = resolveCaller(this.ctx, tenant, url.searchParams.get('token') ?? undefined, url.searchParams.get('organization_id') ?? undefined);
        if (!url.searchParams.get('organization_id')) throw new HttpError(400, 'organization_id is required');
        c.need('ticket', 'read');
        orgId = c.org.id;
        userId = c.user.id;
      } catch (e) {
        if (e instanceof HttpError) return refuse(socket, e.status, e.message);
        return refuse(socket, 400, 'Bad request');
      }
      this.wss.handleUpgrade(req, socket, head, (ws) => {
        const client: Client = { ws, orgId, userId, alive: true };
        this.clients.add(client);
        ws.on('pong', () => (client.alive = true));
        ws.on('close', () => this.clients.delete(client));
        ws.on('error', () => ws.terminate());
        ws.on('message', () => {});
      });
    });
  }

  publish(orgId: string, event: HubEvent, onlyUserIds?: string[]): void {
    const frame = JSON.stringify(event);
    const deliver = () => {
      for (const c of this.clients) {
        if (c.orgId !== orgId) continue;
        if (onlyUserIds && !onlyUserIds.includes(c.userId)) continue;
        if (c.ws.readyState === c.ws.OPEN) c.ws.send(frame);
      }
    };
    if (this.ctx) stallOf(this.ctx).run(deliver);
    else deliver();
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
    for (const c of this.clients) c.ws.terminate();
    this.clients.clear();
    this.wss.close();
  }
}
