// A stand-in for another of the maker's applications (Sitewright), for tests only: it takes
// the events this application publishes to it (checking their signature and deduplicating by
// event id), can be told to fail, and sends its own events to a tenant server.
import { randomUUID, timingSafeEqual } from 'node:crypto';
import type { Ctx } from '../context';
import { HttpError, json, notFound, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { bool, type Check, object, opt, str, uuid, validateBody } from '../http/validate';
import { signEvent } from './catalog';

const SLUG = 'builder';

interface PeerState {
  received: Map<string, { event_id: string; event_type: string; organization_id: string; subject: string; received_at: string }>;
  /** Answer every delivery with this status instead of taking it (null: take them). */
  failWith: number | null;
  attempts: number;
}

const states = new WeakMap<Ctx, PeerState>();

function state(ctx: Ctx): PeerState {
  let s = states.get(ctx);
  if (!s) states.set(ctx, (s = { received: new Map(), failWith: null, attempts: 0 }));
  return s;
}

export function resetPeer(ctx: Ctx): void {
  states.delete(ctx);
}

const anyObject: Check<Record<string, unknown>> = (v, name) => {
  object({})(v, name);
  return v as Record<string, unknown>;
};

export function registerPeerApp(ctx: Ctx, r: Router): void {
  r.post('/__test__/peer/events', (req) => {
    const s = state(ctx);
    s.attempts++;
    const sig = req.headers['x-omberly-signature'];
    const expected = Buffer.from(signEvent(ctx, SLUG, req.body));
    if (typeof sig !== 'string' || Buffer.from(sig).length !== expected.length || !timingSafeEqual(Buffer.from(sig), expected))
      throw new HttpError(401, 'Bad signature');
    if (s.failWith !== null) return json(s.failWith, { success: false, message: 'Sitewright is unavailable' });
    const b = validateBody(req.json(), { event_id: str({ min: 1 }), event_type: str({ min: 1 }), organization_id: str({ min: 1 }), subject: str() });
    if (!s.received.has(b.event_id)) s.received.set(b.event_id, { ...b, received_at: new Date(ctx.clock.now()).toISOString() });
    return ok(undefined, 'Taken');
  });

  r.get('/__test__/peer/events', () => {
    const s = state(ctx);
    return ok({ attempts: s.attempts, failing: s.failWith !== null, events: [...s.received.values()] }, 'Events received by the stand-in app');
  });

  r.post('/__test__/peer/failing', (req) => {
    const b = validateBody(req.json(), { failing: bool() });
    state(ctx).failWith = b.failing ? 503 : null;
    return ok({ failing: b.failing }, b.failing ? 'The stand-in app now refuses deliveries' : 'The stand-in app takes deliveries again');
  });

  // Sends one of the stand-in's events to the tenant server holding the organization.
  r.post('/__test__/peer/send', async (req) => {
    const b = validateBody(req.json(), {
      organization_id: uuid(),
      event_type: str({ min: 1, max: 100 }),
      event_id: opt(str({ min: 1, max: 100 })),
      source_ref: opt(str({ max: 200 })),
      data: opt(anyObject),
    });
    const org = ctx.store.get<{ tenant: number }>('SELECT tenant FROM organizations WHERE id = ?', b.organization_id);
    if (!org || org.tenant >= ctx.tenantCount()) throw notFound('No such organization');
    const body = JSON.stringify({ ...b, event_id: b.event_id ?? randomUUID() });
    const res = await fetch(`${ctx.tenantUrl(org.tenant)}/api/integration/events`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Omberly-App': SLUG, 'X-Omberly-Signature': signEvent(ctx, SLUG, body) },
      body,
    });
    return json(res.status, await res.json());
  });
}
