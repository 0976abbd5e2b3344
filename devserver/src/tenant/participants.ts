// Participants of a ticket: agents who follow it besides the assignee, and
// requesters (contact persons) who take part in its conversation. An agent's
// entry is known by the agent's id, a requester's by its own entry id.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, conflict, created, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { intLike, pageQuery, qStr, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';
import { likePattern, notify } from './common';

const AGENT = 2;
const REQUESTER = 0;

interface Entry {
  id: string;
  user_id: string | null;
  user_name: string;
  email: string;
  type: number;
  last_read_at: string | null;
}

function ticketOf(ctx: Ctx, c: Caller, req: Request) {
  const id = validateParam(req.params.ticketId, uuid(), 'ticket id');
  const t = ctx.store.get<{ id: string; assigned_agent_id: string | null; ticket_number: string; title: string }>(
    'SELECT id, assigned_agent_id, ticket_number, title FROM tickets WHERE id = ? AND org_id = ?',
    id,
    c.org.id,
  );
  if (!t) throw notFound('Ticket not found');
  return t;
}

/** The assignee first, then the other agents by when they joined, then the requesters. */
export function participantsOf(ctx: Ctx, ticketId: string): Entry[] {
  const agents = ctx.store.all<{ id: string; user_id: string | null; name: string; email: string; last_read_at: number | null; assigned: number }>(
    `SELECT a.id, a.user_id, a.name, a.email, r.last_read_at, 1 AS assigned, 0 AS added_at
       FROM tickets t JOIN agents a ON a.id = t.assigned_agent_id LEFT JOIN ticket_reads r ON r.ticket_id = t.id AND r.agent_id = a.id WHERE t.id = @t
     UNION ALL
     SELECT a.id, a.user_id, a.name, a.email, r.last_read_at, 0 AS assigned, p.added_at
       FROM ticket_participants p JOIN agents a ON a.id = p.agent_id LEFT JOIN ticket_reads r ON r.ticket_id = p.ticket_id AND r.agent_id = a.id
       WHERE p.ticket_id = @t AND a.id IS NOT (SELECT assigned_agent_id FROM tickets WHERE id = @t)
     ORDER BY assigned DESC, added_at`,
    { t: ticketId },
  );
  const requesters = ctx.store.all<{ id: string; contact_id: string; display_name: string; primary_email: string }>(
    `SELECT q.id, q.contact_id, c.display_name, c.primary_email FROM ticket_requesters q JOIN contacts c ON c.id = q.contact_id
      WHERE q.ticket_id = ? ORDER BY q.added_at, q.rowid`,
    ticketId,
  );
  return [
    ...agents.map((a) => ({ id: a.id, user_id: a.user_id, user_name: a.name || a.email, email: a.email, type: AGENT, last_read_at: iso(a.last_read_at) })),
    ...requesters.map((q) => ({ id: q.id, user_id: q.contact_id, user_name: q.display_name, email: q.primary_email, type: REQUESTER, last_read_at: null })),
  ];
}

/** Tells the added agent, live and in their notification list (not when they added themselves). */
function announceAdded(ctx: Ctx, c: Caller, t: { id: string; ticket_number: string; title: string }, userId: string) {
  if (userId === c.user.id) return;
  const addedBy = c.agent.name || c.agent.email;
  notify(ctx, c.org.id, [userId], {
    type: 'PARTICIPANT_ADDED',
    title: `${t.ticket_number} added you`,
    body: [t.title, `by ${addedBy}`].filter(Boolean).join(' · '),
    ticketId: t.id,
  });
  ctx.hub.publish(
    c.org.id,
    {
      type: 'PARTICIPANT_ADDED',
      data: { ticket_id: t.id, ticket_number: t.ticket_number, ticket_title: t.title, participant_user_id: userId, added_by_name: addedBy },
    },
    [userId],
  );
}

export function registerParticipants(ctx: Ctx, r: Router, tenant: number): void {
  const base = '/api/organizations/:org/tickets/:ticketId/participants';

  r.get(base, (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    const t = ticketOf(ctx, c, req);
    const q = validateQuery(req.query, pageQuery);
    const all = participantsOf(ctx, t.id);
    return ok(all.slice((q.page - 1) * q.limit, q.page * q.limit), 'Participants');
  });

  r.post(base, (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const t = ticketOf(ctx, c, req);
    const b = validateBody(req.json(), { type: intLike({ min: 0, max: 2 }), user_id: uuid() });
    const now = ctx.clock.now();
    if (b.type === AGENT) {
      const agent = ctx.store.get<{ id: string; user_id: string }>(
        'SELECT id, user_id FROM agents WHERE org_id = ? AND user_id = ? AND status = 0',
        c.org.id,
        b.user_id,
      );
      if (!agent) throw notFound('Agent not found in this organization');
      if (agent.id === t.assigned_agent_id) throw conflict('The assignee already takes part in this ticket');
      if (ctx.store.get('SELECT 1 FROM ticket_participants WHERE ticket_id = ? AND agent_id = ?', t.id, agent.id))
        throw conflict('This agent already takes part in this ticket');
      ctx.store.run('INSERT INTO ticket_participants (ticket_id, agent_id, added_at) VALUES (?, ?, ?)', t.id, agent.id, now);
      announceAdded(ctx, c, t, agent.user_id);
      return created(
        participantsOf(ctx, t.id).find((p) => p.id === agent.id),
        'Participant added',
      );
    }
    if (b.type === 1) throw badRequest('type must be 2 (agent) or 0 (requester)');
    if (!ctx.store.get('SELECT 1 FROM contacts WHERE id = ? AND org_id = ? AND type = 0', b.user_id, c.org.id))
      throw notFound('Contact not found in this organization');
    if (ctx.store.get('SELECT 1 FROM ticket_requesters WHERE ticket_id = ? AND contact_id = ?', t.id, b.user_id))
      throw conflict('This requester already takes part in this ticket');
    const id = newId();
    ctx.store.run('INSERT INTO ticket_requesters (id, ticket_id, contact_id, added_at) VALUES (?, ?, ?, ?)', id, t.id, b.user_id, now);
    return created(
      participantsOf(ctx, t.id).find((p) => p.id === id),
      'Participant added',
    );
  });

  r.delete(`${base}/:participantId`, (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'update');
    const t = ticketOf(ctx, c, req);
    const pid = validateParam(req.params.participantId, uuid(), 'participant id');
    if (pid === t.assigned_agent_id) throw conflict('The assignee cannot be removed; forward the ticket instead');
    const removed =
      ctx.store.run('DELETE FROM ticket_participants WHERE ticket_id = ? AND agent_id = ?', t.id, pid).changes +
      ctx.store.run('DELETE FROM ticket_requesters WHERE ticket_id = ? AND id = ?', t.id, pid).changes;
    if (!removed) throw notFound('Participant not found on this ticket');
    return ok({ id: pid }, 'Participant removed');
  });

  const search = (req: Request) => validateQuery(req.query, { search: qStr({ max: 100 }) }).search?.trim() ?? '';

  // People who can be added, at most 20 per search.
  r.get('/api/organizations/:org/participants/agents', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    const s = search(req);
    const rows = ctx.store.all<{ user_id: string; name: string; email: string }>(
      `SELECT user_id, name, email FROM agents WHERE org_id = @org AND status = 0 AND user_id IS NOT NULL
        ${s ? "AND (name LIKE @q ESCAPE '\\' OR email LIKE @q ESCAPE '\\')" : ''} ORDER BY name = '', name COLLATE NOCASE, email LIMIT 20`,
      { org: c.org.id, q: likePattern(s) },
    );
    return ok(
      rows.map((a) => ({ user_id: a.user_id, user_name: a.name || a.email, email: a.email })),
      'Agents',
    );
  });

  r.get('/api/participants/requesters', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    const s = search(req);
    const rows = ctx.store.all<{ id: string; display_name: string; primary_email: string }>(
      `SELECT id, display_name, primary_email FROM contacts WHERE org_id = @org AND type = 0
        ${s ? "AND (display_name LIKE @q ESCAPE '\\' OR primary_email LIKE @q ESCAPE '\\')" : ''} ORDER BY display_name COLLATE NOCASE LIMIT 20`,
      { org: c.org.id, q: likePattern(s) },
    );
    return ok(
      rows.map((p) => ({ id: p.id, user_name: p.display_name, email: p.primary_email })),
      'Requesters',
    );
  });
}
