// The live ticket hub: WebSocket "/api/tickets/ws?token=…&organization_id=…" on
// every tenant server. The server pushes events; the one frame clients send is
// their presence on a ticket ({type: "presence", ticket_id, state}), relayed to the
// others who have that ticket open as TICKET_PRESENCE. It never carries text.
import type { IncomingMessage, Server } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, type WebSocket } from 'ws';
import { isChatSocketPath } from '../chat/socket';
import type { Ctx, HubApi, HubEvent } from '../context';
import { HttpError } from '../http/envelope';
import { type AccessMemo, currentAccess, type SocketHolder, visibleData } from '../sockets/access';
import { resolveCaller } from '../tenant/caller';
import { refuseUpgrade } from '../sockets/refuse';
import { keepClient, upgradeChecked } from '../sockets/upgrade';
import { stallOf } from '../testing/stall';

interface Seen {
  viewingUntil: number;
  replyingUntil: number;
}

interface Client extends SocketHolder {
  ws: WebSocket;
  orgId: string;
  userId: string;
  name: string;
  alive: boolean;
  stopExpiry: () => void;
  /** The tickets this socket has open. */
  presence: Map<string, Seen>;
  /** Frames accepted in the current window, and when it started. */
  frames: { count: number; since: number };
}

export type PresenceState = 'viewing' | 'replying' | 'left';

/** A viewer refreshes every few seconds; one who stops is gone after this. */
export const VIEWING_TTL_MS = 15_000;
/** Typing is told at most every few seconds; "replying" lapses after this. */
export const REPLYING_TTL_MS = 6_000;
const FRAME_WINDOW_MS = 10_000;
const FRAMES_PER_WINDOW = 20;
const SWEEP_MS = 1_000;
const MAX_TICKETS_PER_SOCKET = 20;

const HUB_NEEDS: [string, string][] = [['ticket', 'read']];

export class TicketHub implements HubApi {
  private clients = new Set<Client>();
  private wss = new WebSocketServer({ noServer: true, maxPayload: 4096 });
  private heartbeat: NodeJS.Timeout;
  private sweeper: NodeJS.Timeout;
  private ctx!: Ctx;
  /** The last presence told per "org\nticket\nuser". */
  private told = new Map<string, PresenceState>();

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
    this.sweeper = setInterval(() => this.sweep(), SWEEP_MS);
    this.sweeper.unref();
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
        return refuseUpgrade(socket, 400, 'Malformed request URL');
      }
      if (isChatSocketPath(url.pathname)) return; // the chat sockets answer these
      if (url.pathname !== '/api/tickets/ws') return refuseUpgrade(socket, 404, 'No socket at this path');
      const origin = req.headers.origin;
      if (origin && !this.ctx.settings.allowedOrigins.has(origin)) return refuseUpgrade(socket, 403, 'Origin not allowed');
      const token = url.searchParams.get('token') ?? undefined;
      const check = () => {
        const c = resolveCaller(this.ctx, tenant, token, url.searchParams.get('organization_id') ?? undefined);
        if (!url.searchParams.get('organization_id')) throw new HttpError(400, 'organization_id is required');
        for (const [resource, action] of HUB_NEEDS) c.need(resource, action);
        return c;
      };
      upgradeChecked(this.wss, { req, socket, head }, check, (ws, c) => {
        const client: Client = {
          ws,
          tenant,
          token,
          orgId: c.org.id,
          userId: c.user.id,
          name: c.agent.name,
          needs: HUB_NEEDS,
          alive: true,
          stopExpiry: () => {},
          presence: new Map(),
          frames: { count: 0, since: Date.now() },
        };
        keepClient(
          this.ctx,
          c,
          this.clients,
          client,
          () => this.check(client),
          () => {
            for (const ticketId of client.presence.keys()) this.tell(client.orgId, ticketId, client.userId, client.name);
          },
        );
        ws.on('pong', () => (client.alive = true));
        ws.on('message', (raw) => this.onFrame(client, String(raw)));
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

  /** A presence frame: checked, rate-limited, recorded, and told to the ticket's other viewers. */
  private onFrame(client: Client, raw: string): void {
    const now = Date.now();
    if (now - client.frames.since >= FRAME_WINDOW_MS) client.frames = { count: 0, since: now };
    if (++client.frames.count > FRAMES_PER_WINDOW) return;
    let frame: unknown;
    try {
      frame = JSON.parse(raw);
    } catch {
      return;
    }
    if (typeof frame !== 'object' || frame === null) return;
    const { type, ticket_id: ticketId, state } = frame as Record<string, unknown>;
    if (type !== 'presence' || typeof ticketId !== 'string' || ticketId.length > 64) return;
    if (state !== 'viewing' && state !== 'replying' && state !== 'left') return;
    const c = this.check(client);
    if (!c) return;
    if (!this.ctx.store.get('SELECT 1 FROM tickets WHERE id = ? AND org_id = ?', ticketId, client.orgId)) return;
    const fresh = !client.presence.has(ticketId);
    if (state === 'left') client.presence.delete(ticketId);
    else {
      if (fresh && client.presence.size >= MAX_TICKETS_PER_SOCKET) return;
      const seen = client.presence.get(ticketId) ?? { viewingUntil: 0, replyingUntil: 0 };
      seen.viewingUntil = now + VIEWING_TTL_MS;
      seen.replyingUntil = state === 'replying' ? now + REPLYING_TTL_MS : 0;
      client.presence.set(ticketId, seen);
    }
    this.tell(client.orgId, ticketId, client.userId, client.name);
    // A newcomer learns who is already there.
    if (fresh && state !== 'left') {
      for (const other of this.clients) {
        if (other.orgId !== client.orgId || other.userId === client.userId || !other.presence.has(ticketId)) continue;
        const shown = this.stateOf(client.orgId, ticketId, other.userId, now);
        if (shown !== 'left') client.ws.send(JSON.stringify(presenceEvent(ticketId, other.userId, other.name, shown)));
      }
    }
  }

  /** The strongest presence of a user's sockets on a ticket. */
  private stateOf(orgId: string, ticketId: string, userId: string, now: number): PresenceState {
    let best: PresenceState = 'left';
    for (const c of this.clients) {
      if (c.orgId !== orgId || c.userId !== userId) continue;
      const seen = c.presence.get(ticketId);
      if (!seen) continue;
      if (seen.replyingUntil > now) return 'replying';
      if (seen.viewingUntil > now) best = 'viewing';
    }
    return best;
  }

  /** Tells the ticket's other viewers when a user's presence there changed. */
  private tell(orgId: string, ticketId: string, userId: string, name: string, now = Date.now()): void {
    const key = `${orgId}\n${ticketId}\n${userId}`;
    const state = this.stateOf(orgId, ticketId, userId, now);
    if ((this.told.get(key) ?? 'left') === state) return;
    if (state === 'left') this.told.delete(key);
    else this.told.set(key, state);
    const frame = JSON.stringify(presenceEvent(ticketId, userId, name, state));
    const memo: AccessMemo = new Map();
    for (const other of this.clients) {
      if (other.orgId !== orgId || other.userId === userId || !other.presence.has(ticketId)) continue;
      // Only those who may still read tickets hear of it.
      if (this.check(other, memo)) other.ws.send(frame);
    }
  }

  /** Lapsed presences are dropped and told. */
  private sweep(): void {
    const now = Date.now();
    for (const c of this.clients) {
      for (const [ticketId, seen] of c.presence) {
        if (seen.viewingUntil <= now) c.presence.delete(ticketId);
        this.tell(c.orgId, ticketId, c.userId, c.name, now);
      }
    }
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
    clearInterval(this.sweeper);
    for (const c of this.clients) {
      c.stopExpiry();
      c.ws.terminate();
    }
    this.clients.clear();
    this.wss.close();
  }
}

function presenceEvent(ticketId: string, userId: string, name: string, state: PresenceState): HubEvent {
  return { type: 'TICKET_PRESENCE', data: { ticket_id: ticketId, user_id: userId, name, state } };
}
