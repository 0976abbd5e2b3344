// Agents, availability and duty, notifications, storage usage (contacts live in contacts.ts).
import { newId } from '../auth/crypto';
import { verifyTenantToken } from './caller';
import { bearerOf } from '../auth/tokens';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, HttpError, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import {
  bool,
  type Check,
  FieldError,
  oneOf,
  opt,
  pageQuery,
  qBool,
  qEnum,
  qInt,
  qStr,
  qUuid,
  uuid,
  validateBody,
  validateParam,
  validateQuery,
} from '../http/validate';
import { type AgentRow } from './agents';
import { caller } from './caller';
import { objectStore } from '../chat/messages';
import { likePattern } from './common';

const DAY = 24 * 3600 * 1000;
const ZERO_UUID = '00000000-0000-0000-0000-000000000000';

interface AgentListRow extends AgentRow {
  team: string;
  department: string;
  designation: string;
  phone: string;
  employee_id: string;
  joining_date: string;
}

const agentJson = (a: AgentListRow) => ({ ...a, role_name: a.role_name ?? '', invited: a.user_id === null, created_at: iso(a.created_at) });

const isoDate: Check<string | undefined> = (v, name) => {
  if (v === undefined || v === '') return undefined;
  if (typeof v !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(v) || Number.isNaN(Date.parse(v))) throw new FieldError(`${name} must be a date (YYYY-MM-DD)`);
  return v;
};

function period(ctx: Ctx, req: Request) {
  const q = validateQuery(req.query, { range: qEnum(['1d', '7d', '14d', '30d', '90d', '180d', '365d'] as const), from: isoDate, to: isoDate });
  if (q.from || q.to) {
    if (!q.from || !q.to) throw badRequest('Send both from and to, or a range');
    const from = Date.parse(`${q.from}T00:00:00Z`);
    const to = Date.parse(`${q.to}T00:00:00Z`) + DAY;
    if (to <= from) throw badRequest('to must not be before from');
    return { from, to };
  }
  const days = Number((q.range ?? '7d').replace('d', ''));
  return { from: ctx.clock.now() - days * DAY, to: ctx.clock.now() };
}

export function registerPeople(ctx: Ctx, r: Router, tenant: number): void {
  // Agents.
  const agentList = (req: Request, onlyAssignable: boolean) => {
    const c = caller(ctx, tenant, req);
    if (onlyAssignable) {
      if (!c.can('agent', 'read')) c.need('ticket', 'read');
    } else c.need('agent', 'read');
    const q = validateQuery(req.query, {
      ...pageQuery,
      limit: qInt({ min: 1, max: 500, def: onlyAssignable ? 50 : 10 }) as Check<number>,
      q: qStr({ max: 100 }),
    });
    const where = ['a.org_id = @org'];
    const params: Record<string, unknown> = { org: c.org.id };
    if (onlyAssignable) where.push('a.status = 0 AND a.participant_type = 2 AND a.user_id IS NOT NULL');
    if (q.q) {
      where.push("(a.name LIKE @q ESCAPE '\\' OR a.email LIKE @q ESCAPE '\\' OR a.username LIKE @q ESCAPE '\\')");
      params.q = likePattern(q.q);
    }
    const w = where.join(' AND ');
    const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n FROM agents a WHERE ${w}`, params)!.n;
    const rows = ctx.store.all<AgentListRow>(
      `SELECT a.id, a.user_id, a.email, a.name, a.role_id, ro.name AS role_name, a.participant_type, a.status, a.username, a.team, a.department,
         a.designation, a.phone, a.employee_id, a.joining_date, a.created_at
         FROM agents a LEFT JOIN roles ro ON ro.id = a.role_id WHERE ${w} ORDER BY a.name = '', a.name, a.email LIMIT @limit OFFSET @offset`,
      { ...params, limit: q.limit, offset: (q.page - 1) * q.limit },
    );
    return pageOf(
      onlyAssignable ? rows.map((a) => ({ id: a.id, name: a.name || a.email, email: a.email, user_id: a.user_id })) : rows.map(agentJson),
      q.page,
      q.limit,
      total,
    );
  };
  r.get('/api/organizations/:org/agent', (req) => ok(agentList(req, false), 'Agents'));
  r.get('/api/organizations/:org/agent/assignable', (req) => ok(agentList(req, true), 'Assignable agents'));

  // Availability of the caller, recorded as duty periods.
  const mine = (agentId: string) => {
    const a = ctx.store.get<{ available: number; reason: string; changed_at: number | null }>(
      'SELECT available, reason, changed_at FROM availability WHERE agent_id = ?',
      agentId,
    );
    return { available: a?.available === 1, reason: a?.reason ?? 'manual', changed_at: iso(a?.changed_at ?? null) };
  };
  r.get('/api/me/availability', (req) => {
    const c = caller(ctx, tenant, req);
    return ok(mine(c.agent.id), 'Availability');
  });
  r.put('/api/me/availability', (req) => {
    const c = caller(ctx, tenant, req);
    const b = validateBody(req.json(), { available: bool(), reason: opt(oneOf(['manual', 'idle', 'logout', 'offline'] as const)) });
    const reason = b.reason ?? 'manual';
    const now = ctx.clock.now();
    const before = mine(c.agent.id);
    ctx.store.tx(() => {
      ctx.store.run(
        `INSERT INTO availability (agent_id, org_id, available, reason, changed_at) VALUES (?, ?, ?, ?, ?)
         ON CONFLICT (agent_id) DO UPDATE SET available = excluded.available, reason = excluded.reason, changed_at = excluded.changed_at`,
        c.agent.id,
        c.org.id,
        b.available ? 1 : 0,
        reason,
        now,
      );
      if (b.available && !before.available)
        ctx.store.run('INSERT INTO duty_sessions (id, org_id, agent_id, started_at) VALUES (?, ?, ?, ?)', newId(), c.org.id, c.agent.id, now);
      if (!b.available) ctx.store.run('UPDATE duty_sessions SET ended_at = ?, end_reason = ? WHERE agent_id = ? AND ended_at IS NULL', now, reason, c.agent.id);
    });
    return ok(mine(c.agent.id), b.available ? 'Checked in' : 'Checked out');
  });

  r.get('/api/organizations/:org/agent-availability', (req) => {
    const c = caller(ctx, tenant, req);
    if (!c.can('insights', 'read')) c.need('agent', 'read');
    const rows = ctx.store.all<{ agent_id: string; user_id: string | null; name: string; email: string; available: number | null }>(
      `SELECT a.id AS agent_id, a.user_id, a.name, a.email, v.available FROM agents a LEFT JOIN availability v ON v.agent_id = a.id
        WHERE a.org_id = ? AND a.status = 0 AND a.user_id IS NOT NULL ORDER BY a.name`,
      c.org.id,
    );
    return ok(
      rows.map((x) => ({
        agent_id: x.agent_id,
        name: x.name,
        email: x.email,
        available: x.available === 1,
        online: !!x.user_id && ctx.hub.online(c.org.id, x.user_id),
      })),
      'Availability',
    );
  });

  r.get('/api/organizations/:org/duty', (req) => {
    const c = caller(ctx, tenant, req);
    if (!c.can('insights', 'read')) c.need('agent', 'read');
    const p = period(ctx, req);
    const now = ctx.clock.now();
    const rows = ctx.store.all<{ agent_id: string; name: string; email: string; seconds: number | null }>(
      `SELECT a.id AS agent_id, a.name, a.email,
         (SELECT SUM((MIN(COALESCE(d.ended_at, @now), @to) - MAX(d.started_at, @from)) / 1000) FROM duty_sessions d
           WHERE d.agent_id = a.id AND d.started_at < @to AND COALESCE(d.ended_at, @now) > @from) AS seconds
         FROM agents a WHERE a.org_id = @org AND a.user_id IS NOT NULL ORDER BY a.name`,
      { org: c.org.id, from: p.from, to: p.to, now },
    );
    return ok(
      rows.map((x) => ({ agent_id: x.agent_id, name: x.name, email: x.email, on_duty_seconds: Math.max(0, Math.round(x.seconds ?? 0)) })),
      'Duty',
    );
  });

  r.get('/api/organizations/:org/duty/:agent/sessions', (req) => {
    const c = caller(ctx, tenant, req);
    if (!c.can('insights', 'read')) c.need('agent', 'read');
    const agentId = validateParam(req.params.agent, uuid(), 'agent id');
    if (!ctx.store.get('SELECT 1 FROM agents WHERE id = ? AND org_id = ?', agentId, c.org.id)) throw notFound('Agent not found in this organization');
    const p = period(ctx, req);
    const now = ctx.clock.now();
    const rows = ctx.store.all<{ id: string; started_at: number; ended_at: number | null; end_reason: string | null }>(
      'SELECT id, started_at, ended_at, end_reason FROM duty_sessions WHERE agent_id = ? AND started_at < ? AND COALESCE(ended_at, ?) > ? ORDER BY started_at DESC',
      agentId,
      p.to,
      now,
      p.from,
    );
    return ok(
      rows.map((x) => ({
        id: x.id,
        started_at: iso(x.started_at),
        ended_at: x.ended_at ? iso(x.ended_at) : '',
        seconds: Math.round(((x.ended_at ?? now) - x.started_at) / 1000),
        end_reason: x.end_reason ?? '',
      })),
      'Duty sessions',
    );
  });

  // Notifications of the caller in one organization.
  const notificationJson = (n: {
    id: string;
    title: string;
    body: string;
    type: string;
    ticket_id: string | null;
    created_at: number;
    read_at: number | null;
  }) => ({
    id: n.id,
    title: n.title,
    body: n.body,
    type: n.type,
    ticket_id: n.ticket_id ?? '',
    created_at: iso(n.created_at),
    read_at: n.read_at ? iso(n.read_at) : '',
  });
  r.get('/api/notifications', (req) => {
    const c = caller(ctx, tenant, req);
    const q = validateQuery(req.query, { ...pageQuery, limit: qInt({ min: 1, max: 200, def: 50 }) as Check<number>, unread: qBool() });
    const filter = q.unread ? 'AND read_at IS NULL' : '';
    const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n FROM notifications WHERE org_id = ? AND user_id = ? ${filter}`, c.org.id, c.user.id)!.n;
    const unread = ctx.store.get<{ n: number }>(
      'SELECT COUNT(*) AS n FROM notifications WHERE org_id = ? AND user_id = ? AND read_at IS NULL',
      c.org.id,
      c.user.id,
    )!.n;
    const rows = ctx.store.all<Parameters<typeof notificationJson>[0]>(
      `SELECT id, title, body, type, ticket_id, created_at, read_at FROM notifications WHERE org_id = ? AND user_id = ? ${filter} ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?`,
      c.org.id,
      c.user.id,
      q.limit,
      (q.page - 1) * q.limit,
    );
    const page = pageOf(rows.map(notificationJson), q.page, q.limit, total);
    return ok({ notifications: page.items, items: page.items, unread_count: unread, pagination: page.pagination }, 'Notifications');
  });
  r.post('/api/notifications/read-all', (req) => {
    const c = caller(ctx, tenant, req);
    const n = ctx.store.run(
      'UPDATE notifications SET read_at = ? WHERE org_id = ? AND user_id = ? AND read_at IS NULL',
      ctx.clock.now(),
      c.org.id,
      c.user.id,
    ).changes;
    return ok({ updated: n }, 'All notifications marked as read');
  });
  r.delete('/api/notifications', (req) => {
    const c = caller(ctx, tenant, req);
    const q = validateQuery(req.query, { read: qBool(), organization_id: qUuid() });
    const n = ctx.store.run(
      `DELETE FROM notifications WHERE org_id = ? AND user_id = ? ${q.read ? 'AND read_at IS NOT NULL' : ''}`,
      c.org.id,
      c.user.id,
    ).changes;
    return ok({ deleted: n }, 'Notifications cleared');
  });
  // Single notifications are addressed by id alone; the owner check stands in for the organization.
  const ownNotification = (req: Request) => {
    const token = bearerOf(req);
    if (!token) throw new HttpError(401, 'Sign in first: no token was sent');
    const p = verifyTenantToken(ctx, tenant, token);
    if (!p) throw new HttpError(401, 'The token is invalid or has expired');
    const id = validateParam(req.params.id, uuid(), 'notification id');
    const n = ctx.store.get<{ id: string; org_id: string; user_id: string; tenant: number }>(
      'SELECT n.id, n.org_id, n.user_id, o.tenant FROM notifications n JOIN organizations o ON o.id = n.org_id WHERE n.id = ?',
      id,
    );
    if (!n || n.user_id !== p.user.id || n.tenant !== tenant) throw notFound('Notification not found');
    if (p.orgClaim && p.orgClaim.toLowerCase() !== n.org_id) throw new HttpError(403, 'This organization token belongs to another organization');
    return n;
  };
  r.post('/api/notifications/:id/read', (req) => {
    const n = ownNotification(req);
    ctx.store.run('UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ?', ctx.clock.now(), n.id);
    return ok(undefined, 'Notification marked as read');
  });
  r.delete('/api/notifications/:id', (req) => {
    const n = ownNotification(req);
    ctx.store.run('DELETE FROM notifications WHERE id = ?', n.id);
    return ok(undefined, 'Notification removed');
  });

  // Storage used by attachments: the object store's own sizes where a file is stored there,
  // the recorded size otherwise; files with neither are counted apart.
  r.get('/api/organizations/:org/storage', (req) => {
    const c = caller(ctx, tenant, req);
    const q = validateQuery(req.query, { top: qInt({ min: 0, max: 100, def: 10 }) });
    const store = objectStore(ctx);
    const files = ctx.store
      .all<{
        id: string;
        file_name: string;
        mime_type: string;
        created_at: number;
        size_bytes: number | null;
        ticket_id: string | null;
        storage_key: string | null;
      }>('SELECT id, file_name, mime_type, created_at, size_bytes, ticket_id, storage_key FROM attachments WHERE org_id = ?', c.org.id)
      .map((f) => ({ ...f, size: (f.storage_key ? store.stat(f.storage_key)?.size : undefined) ?? f.size_bytes }));
    const sized = files.filter((f): f is typeof f & { size: number } => f.size !== null);
    const used = sized.reduce((n, f) => n + f.size, 0);
    const limit = c.org.base_mb * 1024 * 1024;
    const unlimited = c.org.unlimited_storage === 1;
    const largest = sized.sort((a, b) => b.size - a.size || b.created_at - a.created_at).slice(0, q.top);
    return ok(
      {
        used_bytes: used,
        limit_bytes: limit,
        unlimited,
        used_percent: unlimited || limit === 0 ? 0 : Math.round((used / limit) * 1000) / 10,
        remaining_bytes: unlimited ? 0 : Math.max(0, limit - used),
        is_over: !unlimited && used > limit,
        file_count: files.length,
        plan_name: c.org.plan_name,
        base_mb: c.org.base_mb,
        unsized_files: files.length - sized.length,
        largest_files: largest.map((f) => ({
          id: f.id,
          file_name: f.file_name,
          mime_type: f.mime_type,
          created_at: iso(f.created_at),
          size_bytes: f.size,
          ticket_id: f.ticket_id ?? ZERO_UUID,
        })),
      },
      'Storage usage',
    );
  });
}
