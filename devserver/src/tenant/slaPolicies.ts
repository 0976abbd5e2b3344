// SLA policies: one priority, a first-response and a resolution target in
// minutes, and the warning lead. New tickets (and tickets whose priority
// changes) take the most recently made policy of their priority.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, created, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { bool, intLike, opt, optText, str, uuid, validateBody, validateParam } from '../http/validate';
import { caller, type Caller } from './caller';

interface PolicyRow {
  id: string;
  name: string;
  priority: number;
  response_time: number;
  resolution_time: number;
  only_in_business_hours: number;
  warn_before_minutes: number;
  organization_id: string;
  created_at: number;
}

const COLUMNS = 'id, name, priority, response_time, resolution_time, only_in_business_hours, warn_before_minutes, org_id AS organization_id, created_at';
const YEAR_MINUTES = 366 * 24 * 60;

const policyJson = (p: PolicyRow) => ({ ...p, only_in_business_hours: p.only_in_business_hours === 1, created_at: iso(p.created_at) });

const body = {
  name: str({ min: 1, max: 100 }),
  priority: intLike({ min: 0, max: 3 }),
  response_time: intLike({ min: 1, max: YEAR_MINUTES }),
  resolution_time: intLike({ min: 1, max: YEAR_MINUTES }),
  only_in_business_hours: opt(bool()),
  warn_before_minutes: opt(intLike({ min: 1, max: YEAR_MINUTES })),
  organization_id: optText(uuid()),
};

export function registerSlaPolicies(ctx: Ctx, r: Router, tenant: number): void {
  const reader = (req: Request) => {
    const c = caller(ctx, tenant, req);
    // The ticket list reads policies for its conditions; either permission will do.
    if (!c.can('sla_policy', 'read')) c.need('ticket', 'read');
    return c;
  };
  const load = (c: Caller, id: string) => {
    const p = ctx.store.get<PolicyRow>(`SELECT ${COLUMNS} FROM sla_policies WHERE id = ? AND org_id = ?`, id, c.org.id);
    if (!p) throw notFound('SLA policy not found');
    return p;
  };
  const policyId = (req: Request) => validateParam(req.params.id, uuid(), 'policy id');
  const checked = (c: Caller, req: Request) => {
    const b = validateBody(req.json(), body);
    if (b.organization_id && b.organization_id !== c.org.id) throw badRequest('organization_id names another organization');
    return { ...b, only_in_business_hours: b.only_in_business_hours ?? false, warn_before_minutes: b.warn_before_minutes ?? 60 };
  };

  r.get('/api/sla-policies', (req) => {
    const c = reader(req);
    const rows = ctx.store.all<PolicyRow>(`SELECT ${COLUMNS} FROM sla_policies WHERE org_id = ? ORDER BY priority, created_at, name`, c.org.id);
    return ok(rows.map(policyJson), 'SLA policies');
  });

  r.get('/api/sla-policies/:id', (req) => {
    const c = reader(req);
    return ok(policyJson(load(c, policyId(req))), 'SLA policy');
  });

  r.post('/api/sla-policies', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('sla_policy', 'create');
    const b = checked(c, req);
    const id = newId();
    ctx.store.run(
      `INSERT INTO sla_policies (id, org_id, name, priority, response_time, resolution_time, only_in_business_hours, warn_before_minutes, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      id,
      c.org.id,
      b.name,
      b.priority,
      b.response_time,
      b.resolution_time,
      b.only_in_business_hours ? 1 : 0,
      b.warn_before_minutes,
      ctx.clock.now(),
    );
    return created(policyJson(load(c, id)), 'SLA policy created');
  });

  r.put('/api/sla-policies/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('sla_policy', 'update');
    const before = load(c, policyId(req));
    const b = checked(c, req);
    ctx.store.tx(() => {
      ctx.store.run(
        `UPDATE sla_policies SET name = ?, priority = ?, response_time = ?, resolution_time = ?, only_in_business_hours = ?, warn_before_minutes = ?
         WHERE id = ?`,
        b.name,
        b.priority,
        b.response_time,
        b.resolution_time,
        b.only_in_business_hours ? 1 : 0,
        b.warn_before_minutes,
        before.id,
      );
      // New targets or a new lead: the warnings are due again by the new figures.
      if (b.response_time !== before.response_time || b.resolution_time !== before.resolution_time || b.warn_before_minutes !== before.warn_before_minutes)
        ctx.store.run('DELETE FROM sla_alerts WHERE ticket_id IN (SELECT id FROM tickets WHERE sla_policy_id = ?)', before.id);
    });
    return ok(policyJson(load(c, before.id)), 'SLA policy updated');
  });

  r.delete('/api/sla-policies/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('sla_policy', 'delete');
    const p = load(c, policyId(req));
    ctx.store.tx(() => {
      ctx.store.run('DELETE FROM sla_alerts WHERE ticket_id IN (SELECT id FROM tickets WHERE sla_policy_id = ?)', p.id);
      // Its tickets keep a promise when another policy covers their priority (else they have none).
      const next =
        ctx.store.get<{ id: string }>(
          'SELECT id FROM sla_policies WHERE org_id = ? AND priority = ? AND id <> ? ORDER BY created_at DESC, rowid DESC LIMIT 1',
          c.org.id,
          p.priority,
          p.id,
        )?.id ?? null;
      ctx.store.run('UPDATE tickets SET sla_policy_id = ? WHERE sla_policy_id = ?', next, p.id);
      ctx.store.run('DELETE FROM sla_policies WHERE id = ?', p.id);
    });
    return ok(undefined, 'SLA policy deleted');
  });
}
