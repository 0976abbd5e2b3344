// Ticket statuses, each mapped to one of the five system states.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import { SYSTEM_STATES } from '../db/orgs';
import type { Ctx } from '../context';
import { conflict, created, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { intLike, optText, pageQuery, qStr, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';
import { likePattern } from './common';

interface StatusRow {
  id: string;
  name: string;
  order_number: number;
  system_status: number;
  entry_status: number;
  created_at: number;
  ticket_count: number;
}

const statusJson = (s: StatusRow) => ({
  id: s.id,
  name: s.name,
  order_number: s.order_number,
  system_status: s.system_status,
  status_name: SYSTEM_STATES[s.system_status] ?? '',
  entry_status: s.entry_status,
  ticket_count: s.ticket_count,
  created_at: iso(s.created_at),
});

const SELECT = `SELECT s.id, s.name, s.order_number, s.system_status, s.entry_status, s.created_at,
  (SELECT COUNT(*) FROM tickets t WHERE t.status_id = s.id) AS ticket_count FROM ticket_statuses s`;

const body = {
  name: str({ min: 1, max: 60 }),
  order_number: intLike({ min: 1, max: 1000 }),
  system_status: intLike({ min: 0, max: 4 }),
  entry_status: optText(intLike({ min: 0, max: 1 })),
  organization_id: optText(uuid()),
};

/** Puts a status at `order`: the ones at that place and after move down by one. */
function makeRoom(ctx: Ctx, c: Caller, order: number, exceptId: string | null) {
  const taken = ctx.store.get('SELECT 1 FROM ticket_statuses WHERE org_id = ? AND order_number = ? AND id IS NOT ?', c.org.id, order, exceptId);
  if (taken)
    ctx.store.run(
      'UPDATE ticket_statuses SET order_number = order_number + 1 WHERE org_id = ? AND order_number >= ? AND id IS NOT ?',
      c.org.id,
      order,
      exceptId,
    );
}

export function registerStatuses(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: string) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket_status', action);
    return c;
  };
  const load = (c: Caller, id: string) => {
    const s = ctx.store.get<StatusRow>(`${SELECT} WHERE s.id = ? AND s.org_id = ?`, id, c.org.id);
    if (!s) throw notFound('Ticket status not found');
    return s;
  };

  const list = (req: Request) => {
    const c = caller(ctx, tenant, req);
    // Ticket screens read statuses too; either permission will do.
    if (!c.can('ticket_status', 'read')) c.need('ticket', 'read');
    const q = validateQuery(req.query, { ...pageQuery, q: qStr({ max: 100 }) });
    const where = q.q ? "WHERE s.org_id = ? AND s.name LIKE ? ESCAPE '\\'" : 'WHERE s.org_id = ?';
    const params = q.q ? [c.org.id, likePattern(q.q)] : [c.org.id];
    const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n FROM ticket_statuses s ${where}`, ...params)!.n;
    const rows = ctx.store.all<StatusRow>(`${SELECT} ${where} ORDER BY s.order_number, s.name LIMIT ? OFFSET ?`, ...params, q.limit, (q.page - 1) * q.limit);
    return { ...pageOf(rows.map(statusJson), q.page, q.limit, total), total };
  };

  r.get('/api/ticket-status', (req) => ok(list(req), 'Ticket statuses'));
  r.get('/api/ticket-status/filter', (req) => {
    const l = list(req);
    return ok(
      {
        ...l,
        items: l.items.map((s) => ({ id: s.id, name: s.name, system_status: s.system_status, status_name: s.status_name, order_number: s.order_number })),
      },
      'Ticket statuses',
    );
  });

  r.post('/api/ticket-status/create', (req) => {
    const c = who(req, 'create');
    const b = validateBody(req.json(), body);
    if (ctx.store.get('SELECT 1 FROM ticket_statuses WHERE org_id = ? AND name = ? COLLATE NOCASE', c.org.id, b.name))
      throw conflict('A status with this name already exists');
    const id = newId();
    ctx.store.tx(() => {
      makeRoom(ctx, c, b.order_number, null);
      ctx.store.run(
        'INSERT INTO ticket_statuses (id, org_id, name, order_number, system_status, entry_status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
        id,
        c.org.id,
        b.name,
        b.order_number,
        b.system_status,
        b.entry_status ?? 0,
        ctx.clock.now(),
      );
    });
    return created(statusJson(load(c, id)), 'Ticket status created');
  });

  r.get('/api/ticket-status/:id', (req) => {
    const c = caller(ctx, tenant, req);
    if (!c.can('ticket_status', 'read')) c.need('ticket', 'read');
    return ok(statusJson(load(c, validateParam(req.params.id, uuid(), 'status id'))), 'Ticket status');
  });

  r.put('/api/ticket-status/:id', (req) => {
    const c = who(req, 'update');
    const s = load(c, validateParam(req.params.id, uuid(), 'status id'));
    const b = validateBody(req.json(), body);
    if (ctx.store.get('SELECT 1 FROM ticket_statuses WHERE org_id = ? AND name = ? COLLATE NOCASE AND id <> ?', c.org.id, b.name, s.id))
      throw conflict('A status with this name already exists');
    if (
      s.system_status === 0 &&
      b.system_status !== 0 &&
      !ctx.store.get('SELECT 1 FROM ticket_statuses WHERE org_id = ? AND system_status = 0 AND id <> ?', c.org.id, s.id)
    )
      throw conflict('At least one status must stay mapped to Open');
    ctx.store.tx(() => {
      if (b.order_number !== s.order_number) makeRoom(ctx, c, b.order_number, s.id);
      ctx.store.run(
        'UPDATE ticket_statuses SET name = ?, order_number = ?, system_status = ?, entry_status = ? WHERE id = ?',
        b.name,
        b.order_number,
        b.system_status,
        b.entry_status ?? s.entry_status,
        s.id,
      );
    });
    return ok(statusJson(load(c, s.id)), 'Ticket status updated');
  });

  r.delete('/api/ticket-status/:id', (req) => {
    const c = who(req, 'delete');
    const s = load(c, validateParam(req.params.id, uuid(), 'status id'));
    if (s.ticket_count > 0)
      throw conflict(
        `${s.ticket_count} ticket${s.ticket_count === 1 ? ' uses' : 's use'} this status; move ${s.ticket_count === 1 ? 'it' : 'them'} to another status first`,
      );
    if (s.system_status === 0 && !ctx.store.get('SELECT 1 FROM ticket_statuses WHERE org_id = ? AND system_status = 0 AND id <> ?', c.org.id, s.id))
      throw conflict('At least one status must stay mapped to Open');
    ctx.store.run('DELETE FROM ticket_statuses WHERE id = ?', s.id);
    return ok(undefined, 'Ticket status deleted');
  });
}
