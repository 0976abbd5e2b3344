// Work in other applications linked to a ticket, and the live details of a
// link read from that application (the project tracker stand-in).
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { uuid, validateParam } from '../http/validate';
import { accessOf, issueByKey, remoteJson, TRACKER_APP } from '../projects/tracker';
import { caller, type Caller } from './caller';

export interface LinkRow {
  id: string;
  ticket_id: string;
  remote_app: string;
  remote_type: string;
  remote_ref: string;
  remote_status: string;
  remote_updated_at: number | null;
}

export const linkJson = (l: LinkRow) => ({
  id: l.id,
  ticket_id: l.ticket_id,
  remote_app: l.remote_app,
  remote_type: l.remote_type,
  remote_ref: l.remote_ref,
  remote_status: l.remote_status,
  remote_updated_at: iso(l.remote_updated_at),
});

const LINK_SELECT = 'SELECT id, ticket_id, remote_app, remote_type, remote_ref, remote_status, remote_updated_at FROM ticket_links';

export function linksOf(ctx: Ctx, ticketId: string): LinkRow[] {
  return ctx.store.all<LinkRow>(`${LINK_SELECT} WHERE ticket_id = ? ORDER BY created_at, rowid`, ticketId);
}

export function addLink(ctx: Ctx, orgId: string, ticketId: string, l: Omit<LinkRow, 'id' | 'ticket_id'>): LinkRow {
  const id = newId();
  ctx.store.run(
    `INSERT INTO ticket_links (id, org_id, ticket_id, remote_app, remote_type, remote_ref, remote_status, remote_updated_at, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    id,
    orgId,
    ticketId,
    l.remote_app,
    l.remote_type,
    l.remote_ref,
    l.remote_status,
    l.remote_updated_at,
    ctx.clock.now(),
  );
  return ctx.store.get<LinkRow>(`${LINK_SELECT} WHERE id = ?`, id)!;
}

function ticketOf(ctx: Ctx, c: Caller, req: Request): string {
  const id = validateParam(req.params.ticketId, uuid(), 'ticket id');
  if (!ctx.store.get('SELECT 1 FROM tickets WHERE id = ? AND org_id = ?', id, c.org.id)) throw notFound('Ticket not found');
  return id;
}

export function registerLinks(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/organizations/:org/tickets/:ticketId/links', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    return ok(linksOf(ctx, ticketOf(ctx, c, req)).map(linkJson), 'Links');
  });

  // Live details: `live` false with a `reason` when the other app cannot be read; the link keeps its last known state.
  r.get('/api/organizations/:org/tickets/:ticketId/links/:linkId/remote', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('ticket', 'read');
    const ticketId = ticketOf(ctx, c, req);
    const linkId = validateParam(req.params.linkId, uuid(), 'link id');
    const link = ctx.store.get<LinkRow>(`${LINK_SELECT} WHERE id = ? AND ticket_id = ?`, linkId, ticketId);
    if (!link) throw notFound('Link not found on this ticket');
    const stale = (reason: string) => ok({ live: false, reason, remote: null, link: linkJson(link) }, 'Live details unavailable');
    if (link.remote_app !== TRACKER_APP) return stale('connect_client_not_configured');
    const access = accessOf(ctx, c.org.id);
    if (!access.configured) return stale('connect_client_not_configured');
    if (!access.granted) return stale('not_granted');
    const issue = issueByKey(ctx, c.org.id, link.remote_ref);
    if (!issue) return stale('remote_not_found');
    // Reading the issue refreshes the link's last known state.
    if (issue.status !== link.remote_status || issue.updated_at !== link.remote_updated_at)
      ctx.store.run('UPDATE ticket_links SET remote_status = ?, remote_updated_at = ? WHERE id = ?', issue.status, issue.updated_at, link.id);
    const fresh = ctx.store.get<LinkRow>(`${LINK_SELECT} WHERE id = ?`, link.id)!;
    return ok({ live: true, reason: '', remote: remoteJson(issue), link: linkJson(fresh) }, 'Live details');
  });
}
