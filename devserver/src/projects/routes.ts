// The project tracker's endpoints on the tenant server: the projects a ticket
// can be passed to, passing a ticket (a new bug linked to it, the ticket put
// on hold), and test controls that play the tracker's side.
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';
import { conflict, notFound, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { bool, opt, str, uuid, validateBody, validateParam } from '../http/validate';
import { postSystemMessage } from '../chat/messages';
import { caller } from '../tenant/caller';
import { addLink, linksOf } from '../tenant/links';
import { accessOf, isFinished, issueByKey, openIssue, projectsOf, setAccess, TRACKER_APP } from './tracker';

/** Moves a ticket to the organization's first status matching `pick`, with a history entry; answers the status name. */
function moveTicket(
  ctx: Ctx,
  tenant: number,
  orgId: string,
  ticketId: string,
  by: { agentId: string | null; name: string },
  pick: 'hold' | 'resolved',
): string | null {
  const statuses = ctx.store.all<{ id: string; name: string; system_status: number }>(
    'SELECT id, name, system_status FROM ticket_statuses WHERE org_id = ? ORDER BY order_number, name',
    orgId,
  );
  const target =
    pick === 'hold' ? (statuses.find((s) => /hold/i.test(s.name)) ?? statuses.find((s) => s.system_status === 1)) : statuses.find((s) => s.system_status === 3);
  const t = ctx.store.get<{ status_id: string; status_name: string | null; resolved_at: number | null }>(
    'SELECT t.status_id, s.name AS status_name, t.resolved_at FROM tickets t LEFT JOIN ticket_statuses s ON s.id = t.status_id WHERE t.id = ?',
    ticketId,
  );
  if (!target || !t) return null;
  if (target.id === t.status_id) return target.name;
  const now = ctx.clock.now();
  ctx.store.run(
    'UPDATE tickets SET status_id = ?, resolved_at = ?, updated_at = ? WHERE id = ?',
    target.id,
    target.system_status >= 3 ? (t.resolved_at ?? now) : null,
    now,
    ticketId,
  );
  ctx.store.run(
    'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, ?, ?)',
    newId(),
    ticketId,
    target.id,
    target.name,
    now,
    by.agentId,
    by.name,
  );
  // The conversation shows the move like any other status change.
  if (t.status_name) postSystemMessage(ctx, tenant, ticketId, by.name, `Status changed from ${t.status_name} to ${target.name}`);
  ctx.hub.publish(orgId, { type: 'TICKET_UPDATED', data: { id: ticketId, ticket_id: ticketId } });
  return target.name;
}

export function registerProjects(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/organizations/:org/projects', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const access = accessOf(ctx, c.org.id);
    if (!access.configured) return ok([], 'The project tracker is not connected');
    if (!access.granted) return ok([], 'This workspace has not granted access to the project tracker');
    return ok(projectsOf(ctx, c.org.id), 'Projects');
  });

  r.post('/api/tickets/:ticketId/pass-to-project', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const ticketId = validateParam(req.params.ticketId, uuid(), 'ticket id');
    if (!ctx.store.get('SELECT 1 FROM tickets WHERE id = ? AND org_id = ?', ticketId, c.org.id)) throw notFound('Ticket not found');
    const b = validateBody(req.json(), {
      project_id: uuid(),
      title: str({ min: 2, max: 500 }),
      description: opt(str({ max: 20_000 })),
    });
    const access = accessOf(ctx, c.org.id);
    if (!access.configured || !access.granted) throw conflict('The project tracker is not connected to this workspace');
    if (!projectsOf(ctx, c.org.id).some((p) => p.id === b.project_id)) throw notFound('Project not found');
    if (linksOf(ctx, ticketId).some((l) => l.remote_app === TRACKER_APP && l.remote_type === 'issue')) throw conflict('This ticket is already in a project');
    const issue = openIssue(ctx, b.project_id, b.title, b.description ?? '', c.agent.name);
    addLink(ctx, c.org.id, ticketId, {
      remote_app: TRACKER_APP,
      remote_type: 'issue',
      remote_ref: issue.issue_key,
      remote_status: issue.status,
      remote_updated_at: issue.updated_at,
    });
    const status = moveTicket(ctx, tenant, c.org.id, ticketId, { agentId: c.agent.id, name: c.agent.name }, 'hold');
    return ok({ issue_key: issue.issue_key, ticket_status: status ?? '' }, `Passed to development as ${issue.issue_key}`);
  });

  if (!ctx.settings.testMode) return;

  // The tracker's side, for tests: access of a workspace, and moving an issue (done moves its tickets on).
  r.post('/__test__/projects/access', (req) => {
    const b = validateBody(req.json(), { organization_id: uuid(), configured: bool(), granted: bool() });
    setAccess(ctx, b.organization_id, b.configured, b.granted);
    return ok(accessOf(ctx, b.organization_id), 'Access set');
  });

  r.put('/__test__/projects/issues/:key', (req) => {
    const key = validateParam(req.params.key, str({ min: 1, max: 40, pattern: /^[A-Z]+-\d+$/, patternMessage: 'issue key like DESK-1' }), 'issue key');
    const b = validateBody(req.json(), { organization_id: uuid(), status: opt(str({ min: 1, max: 40 })), delete: opt(bool()) });
    const issue = issueByKey(ctx, b.organization_id, key);
    if (!issue) throw notFound('Issue not found');
    if (b.delete) {
      ctx.store.run('DELETE FROM project_issues WHERE id = ?', issue.id);
      return ok({ issue_key: key }, 'Issue deleted');
    }
    if (b.status) ctx.store.run('UPDATE project_issues SET status = ?, updated_at = ? WHERE id = ?', b.status, ctx.clock.now(), issue.id);
    if (b.status && isFinished(b.status)) {
      const tickets = ctx.store.all<{ ticket_id: string }>(
        "SELECT ticket_id FROM ticket_links WHERE org_id = ? AND remote_app = ? AND remote_type = 'issue' AND remote_ref = ?",
        b.organization_id,
        TRACKER_APP,
        key,
      );
      for (const t of tickets) {
        ctx.store.run(
          'UPDATE ticket_links SET remote_status = ?, remote_updated_at = ? WHERE ticket_id = ? AND remote_ref = ?',
          b.status,
          ctx.clock.now(),
          t.ticket_id,
          key,
        );
        moveTicket(ctx, tenant, b.organization_id, t.ticket_id, { agentId: null, name: 'Project tracker' }, 'resolved');
      }
    }
    return ok({ issue_key: key, status: b.status ?? issue.status }, 'Issue updated');
  });
}
