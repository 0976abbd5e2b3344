// Outgoing events: written to the outbox in the same transaction as the change that causes
// them, one row per connected application that takes events, then published by a worker that
// retries with exponential back-off. Receivers see an event id and may get an event again
// after a lost answer, so they must deduplicate by it.
import { iso } from '../clock';
import type { Ctx } from '../context';
import { newId } from '../auth/crypto';
import { connectedPeers, signEvent, type OutgoingEvent } from './catalog';

export const MAX_ATTEMPTS = 8;
const FIRST_BACKOFF_MS = 1000;
const MAX_BACKOFF_MS = 60_000;
const SEND_TIMEOUT_MS = 5000;

export function backoffMs(attempts: number): number {
  return Math.min(MAX_BACKOFF_MS, FIRST_BACKOFF_MS * 2 ** Math.max(0, attempts - 1));
}

interface OutboxRow {
  id: string;
  org_id: string;
  target_app: string;
  event_type: string;
  subject: string;
  payload: string;
  status: 'pending' | 'published' | 'failed';
  attempt_count: number;
  next_attempt_at: number;
  last_error: string | null;
  updated_at: number;
}

/** Call inside the transaction of the change: the event exists exactly when the change does. */
export function enqueueEvent(ctx: Ctx, orgId: string, type: OutgoingEvent, subject: string, data: Record<string, unknown>): void {
  const now = ctx.clock.now();
  for (const app of connectedPeers(ctx, orgId)) {
    if (!app.eventsUrl) continue;
    ctx.store.run(
      'INSERT INTO event_outbox (id, org_id, target_app, event_type, subject, payload, next_attempt_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
      newId(),
      orgId,
      app.slug,
      type,
      subject,
      JSON.stringify(data),
      now,
      now,
      now,
    );
  }
}

export function outboxCounts(ctx: Ctx, orgId: string) {
  const rows = ctx.store.all<{ status: string; n: number }>('SELECT status, COUNT(*) AS n FROM event_outbox WHERE org_id = ? GROUP BY status', orgId);
  const n = (s: string) => rows.find((r) => r.status === s)?.n ?? 0;
  return { published: n('published'), pending: n('pending'), failed: n('failed') };
}

export function recentFailures(ctx: Ctx, orgId: string, limit = 20) {
  return ctx.store
    .all<OutboxRow>("SELECT * FROM event_outbox WHERE org_id = ? AND status = 'failed' ORDER BY updated_at DESC, rowid DESC LIMIT ?", orgId, limit)
    .map((r) => ({ event_type: r.event_type, subject: r.subject, attempt_count: r.attempt_count, last_error: r.last_error, updated_at: iso(r.updated_at) }));
}

async function send(ctx: Ctx, row: OutboxRow): Promise<string | null> {
  const app = connectedPeers(ctx, row.org_id).find((a) => a.slug === row.target_app);
  if (!app?.eventsUrl) return 'The app is no longer connected';
  const body = JSON.stringify({
    event_id: row.id,
    event_type: row.event_type,
    organization_id: row.org_id,
    subject: row.subject,
    source_app: 'omberly-desk',
    data: JSON.parse(row.payload) as unknown,
  });
  try {
    const res = await fetch(app.eventsUrl(ctx), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Omberly-App': 'omberly-desk', 'X-Omberly-Signature': signEvent(ctx, app.slug, body) },
      body,
      signal: AbortSignal.timeout(SEND_TIMEOUT_MS),
    });
    if (res.ok) return null;
    const text = (await res.text().catch(() => '')).slice(0, 200);
    let message = text;
    try {
      message = String((JSON.parse(text) as { message?: unknown }).message ?? text);
    } catch {
      /* not JSON: keep the text */
    }
    return `${app.name} answered ${res.status}${message ? `: ${message}` : ''}`;
  } catch (e) {
    return `${app.name} could not be reached: ${e instanceof Error ? e.message : String(e)}`;
  }
}

export class OutboxWorker {
  private timer: NodeJS.Timeout | null = null;
  private running: Promise<number> | null = null;

  constructor(
    private ctx: Ctx,
    private intervalMs = 250,
  ) {}

  start(): void {
    if (this.intervalMs <= 0) return;
    this.timer = setInterval(() => void this.pass(), this.intervalMs);
    this.timer.unref();
  }

  /** One delivery pass over the due rows (`force`: every row still to send, due or not). Answers how many were sent. */
  pass(force = false): Promise<number> {
    if (this.running) return this.running.then(() => (force ? this.pass(true) : 0));
    this.running = this.run(force).finally(() => (this.running = null));
    return this.running;
  }

  private async run(force: boolean): Promise<number> {
    const ctx = this.ctx;
    const rows = ctx.store.all<OutboxRow>(
      `SELECT * FROM event_outbox WHERE status IN ('pending', 'failed') AND attempt_count < ? ${force ? '' : 'AND next_attempt_at <= ?'}
       ORDER BY created_at, rowid LIMIT 50`,
      ...(force ? [MAX_ATTEMPTS] : [MAX_ATTEMPTS, ctx.clock.now()]),
    );
    let sent = 0;
    for (const row of rows) {
      const error = await send(ctx, row);
      const now = ctx.clock.now();
      if (error === null) {
        sent++;
        ctx.store.run(
          "UPDATE event_outbox SET status = 'published', attempt_count = attempt_count + 1, last_error = NULL, updated_at = ? WHERE id = ?",
          now,
          row.id,
        );
      } else {
        const attempts = row.attempt_count + 1;
        ctx.store.run(
          "UPDATE event_outbox SET status = 'failed', attempt_count = ?, last_error = ?, next_attempt_at = ?, updated_at = ? WHERE id = ?",
          attempts,
          error,
          now + backoffMs(attempts),
          now,
          row.id,
        );
      }
    }
    return sent;
  }

  async stop(): Promise<void> {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    await this.running?.catch(() => {});
  }
}
