// Controls for tests, mounted under "/__test__/" only when started with --test.
import { resetSignInLimits } from '../auth/signInLimits';
import type { Ctx } from '../context';
import { badRequest, notFound, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { int, opt, oneOf, str, validateBody } from '../http/validate';
import type { UpdateFiles } from '../updates';
import { addBulkTickets } from './bulkTickets';
import type { Faults } from './faults';
import { stallOf } from './stall';
import { defaultTokenState } from '../auth/tokens';

export interface ControlDeps {
  faults: Faults;
  updates: UpdateFiles;
  reseed: () => Promise<void>;
  /** Runs the SLA watch at once (after the clock moved). */
  slaTick: () => number;
  /** Delivers every outgoing event still to send, due or not; answers how many went out. */
  deliverEvents: () => Promise<number>;
}

export function registerControls(ctx: Ctx, r: Router, deps: ControlDeps): void {
  r.post('/__test__/reset', async () => {
    ctx.hub.closeAll(1012, 'reset');
    stallOf(ctx).release();
    deps.faults.clear();
    deps.updates.reset();
    ctx.clock.reset();
    resetSignInLimits(ctx);
    ctx.tokens = defaultTokenState();
    await deps.reseed();
    return ok(undefined, 'Reset to the demo seed');
  });

  r.post('/__test__/deliver-events', async () => ok({ sent: await deps.deliverEvents() }, 'Outgoing events delivered'));

  r.post('/__test__/expire-tokens', (req) => {
    const b = validateBody(req.json(), { username: str({ min: 1, max: 254 }) });
    const u = ctx.store.get<{ id: string }>('SELECT id FROM users WHERE username = ? OR email = ?', b.username, b.username);
    if (!u) throw notFound('No such user');
    ctx.store.run('UPDATE users SET token_generation = token_generation + 1 WHERE id = ?', u.id);
    ctx.hub.closeUser(u.id, 4401, 'token expired');
    return ok({ user_id: u.id }, 'Access and organization tokens of the user expired');
  });

  r.get('/__test__/devices', (req) => {
    const username = req.query.get('username') ?? '';
    const rows = ctx.store.all<{ platform: string; token: string; org_id: string }>(
      'SELECT d.platform, d.token, d.org_id FROM push_devices d JOIN users u ON u.id = d.user_id WHERE u.username = ? ORDER BY d.created_at',
      username,
    );
    return ok(rows, 'Push devices of the user');
  });

  r.post('/__test__/token-lifetime', (req) => {
    const b = validateBody(req.json(), { seconds: int({ min: 1, max: 24 * 3600 }) });
    ctx.tokens.accessTtlS = b.seconds;
    ctx.tokens.orgTtlS = b.seconds;
    return ok({ seconds: b.seconds }, 'Tokens issued from now on last this long');
  });

  r.get('/__test__/refreshes', () => ok({ refreshes: ctx.tokens.refreshes, refused: ctx.tokens.refused }, 'Refresh requests since the last reset'));

  r.post('/__test__/close-sockets', () => {
    const n = ctx.hub.count();
    ctx.hub.closeAll(1012, 'closed by test control');
    return ok({ closed: n }, 'Sockets closed');
  });

  r.post('/__test__/fail', (req) => {
    const b = validateBody(req.json(), {
      path: str({ min: 1, max: 500, pattern: /^\//, patternMessage: 'path must start with /' }),
      status: int({ min: 400, max: 599 }),
      count: opt(int({ min: 1, max: 1000 })),
      method: opt(oneOf(['GET', 'POST', 'PUT', 'PATCH', 'DELETE'])),
      server: opt(str({ max: 20, pattern: /^(auth|tenant-\d+)$/, patternMessage: 'server must be auth or tenant-N' })),
    });
    deps.faults.add({ path: b.path, status: b.status, remaining: b.count ?? 1, method: b.method, server: b.server });
    return ok(deps.faults.pending(), 'Failure armed');
  });

  r.delete('/__test__/fail', () => {
    deps.faults.clear();
    return ok(undefined, 'Failures cleared');
  });

  r.get('/__test__/clock', () => ok({ now: new Date(ctx.clock.now()).toISOString(), now_ms: ctx.clock.now() }, 'Clock'));
  r.post('/__test__/clock', (req) => {
    const b = validateBody(req.json(), { advance_ms: opt(int({ min: 0, max: 365 * 24 * 3600 * 1000 })), set: opt(str({ max: 40 })) });
    if (b.set !== undefined) {
      const t = Date.parse(b.set);
      if (Number.isNaN(t)) throw badRequest('set must be a date-time text');
      ctx.clock.set(t);
    }
    if (b.advance_ms !== undefined) ctx.clock.advance(b.advance_ms);
    const raised = deps.slaTick();
    return ok({ sla_events: raised, now: new Date(ctx.clock.now()).toISOString(), now_ms: ctx.clock.now() }, 'Clock moved');
  });

  // Holds every answer and frame of the tenant servers (without closing) until released.
  r.post('/__test__/stall', () => {
    stallOf(ctx).start();
    return ok(undefined, 'Server stalled');
  });
  r.delete('/__test__/stall', () => ok({ released: stallOf(ctx).release() }, 'Stall released'));

  r.post('/__test__/updates/manifest', (req) => {
    deps.updates.manifest = req.json();
    return ok(undefined, 'Manifest set');
  });
  r.put('/__test__/updates/files/:name', (req) => {
    if (!/^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/.test(req.params.name)) throw notFound('Bad file name');
    deps.updates.files.set(req.params.name, { body: Buffer.from(req.body), type: req.contentType() || 'application/octet-stream' });
    return ok({ size: req.body.length }, 'File stored');
  });

  r.post('/__test__/bulk-tickets', (req) => {
    const b = validateBody(req.json(), { nick_name: str({ min: 1, max: 100 }), count: int({ min: 1, max: 50_000 }) });
    return ok(addBulkTickets(ctx, b.nick_name, b.count), 'Tickets added');
  });
}
