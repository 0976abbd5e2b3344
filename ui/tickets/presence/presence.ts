// Who else has a ticket open: this window tells the hub it is viewing (again every
// few seconds, so a window that vanishes lapses on the server) and, while the agent
// types, that it is replying (at most every few seconds, never the text); the hub
// tells us the others. Everything is dropped while the hub is down.
import { hubConnected, onTicketHubMessage, sendHubFrame, type TicketHubMessage } from '../hub/hub';

export type PresenceState = 'viewing' | 'replying';

export interface Presence {
  userId: string;
  name: string;
  state: PresenceState;
}

export const VIEWING_EVERY_MS = 5_000;
export const REPLYING_EVERY_MS = 3_000;

export interface PresenceDeps {
  send(frame: Record<string, unknown>): boolean;
  onMessage(listener: (m: TicketHubMessage) => void): () => void;
  connected: { get(): boolean; subscribe(listener: (connected: boolean) => void): () => void };
  now(): number;
}

const liveDeps: PresenceDeps = { send: sendHubFrame, onMessage: onTicketHubMessage, connected: hubConnected, now: () => Date.now() };

export class PresenceModel {
  private others: Presence[] = [];
  private listeners = new Set<() => void>();
  private stops: (() => void)[] = [];
  private timer: ReturnType<typeof setInterval> | null = null;
  private lastReplying = -Infinity;

  constructor(
    readonly ticketId: string,
    private deps: PresenceDeps = liveDeps,
  ) {}

  start(): void {
    this.stops.push(this.deps.onMessage((m) => this.onMessage(m)));
    this.stops.push(
      this.deps.connected.subscribe((up) => {
        if (up) this.tell('viewing');
        else this.set([]);
      }),
    );
    this.tell('viewing');
    this.timer = setInterval(() => this.tell('viewing'), VIEWING_EVERY_MS);
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    for (const s of this.stops.splice(0)) s();
    this.deps.send({ type: 'presence', ticket_id: this.ticketId, state: 'left' });
    this.set([]);
  }

  /** The agent typed in the reply box. */
  typing(): void {
    const now = this.deps.now();
    if (now - this.lastReplying < REPLYING_EVERY_MS) return;
    if (this.tell('replying')) this.lastReplying = now;
  }

  get = (): Presence[] => this.others;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private tell(state: PresenceState): boolean {
    // A viewing refresh must not cut a reply short on the server.
    const replying = this.deps.now() - this.lastReplying < REPLYING_EVERY_MS;
    return this.deps.send({ type: 'presence', ticket_id: this.ticketId, state: replying ? 'replying' : state });
  }

  private onMessage(m: TicketHubMessage): void {
    if (m.type !== 'TICKET_PRESENCE' || m.data.ticket_id !== this.ticketId) return;
    const userId = typeof m.data.user_id === 'string' ? m.data.user_id : '';
    if (!userId) return;
    const rest = this.others.filter((p) => p.userId !== userId);
    const state: unknown = m.data.state;
    if (state === 'viewing' || state === 'replying') {
      const name = typeof m.data.name === 'string' && m.data.name.trim() ? m.data.name.trim() : 'Someone';
      this.set([...rest, { userId, name, state } satisfies Presence].sort((a, b) => a.name.localeCompare(b.name)));
    } else this.set(rest);
  }

  private set(next: Presence[]): void {
    if (next.length === 0 && this.others.length === 0) return;
    this.others = next;
    for (const l of [...this.listeners]) l();
  }
}

/** The models of the tickets open in this window, so the composer can say it is typing. */
const open = new Map<string, PresenceModel>();

export function registerPresence(model: PresenceModel): () => void {
  open.set(model.ticketId, model);
  return () => {
    if (open.get(model.ticketId) === model) open.delete(model.ticketId);
  };
}

/** Tells the ticket's viewers this agent is replying (rate-limited by the model). */
export function presenceTyping(ticketId: string): void {
  open.get(ticketId)?.typing();
}

/** "{name} is viewing" / "{name} is replying". */
export function presenceText(p: Presence): string {
  return `${p.name} is ${p.state}`;
}
