// The endpoint families the ticket detail uses besides the tickets, custom-field, settings and
// contact families: participants, linked work and projects. Nickname first, each call abortable with `{ signal }`.
import { organizationId, tenantRequest, type RequestOptions, type TenantAnswer } from '../api';
import { readAnswer, type ReadAnswer } from '../../session';
import { linksOf, participantsOf, type Link, type Participant } from './model';

const seg = encodeURIComponent;

function orgPath(nick: string, rest: string): string {
  return `/api/organizations/${seg(organizationId(nick) ?? '')}${rest}`;
}

function searchQuery(search?: string): string | undefined {
  const t = search?.trim();
  return t ? new URLSearchParams({ search: t }).toString() : undefined;
}

export const participants = {
  listTicketParticipants(nick: string, ticketId: string, page = 1, limit = 10, opts?: RequestOptions): Promise<ReadAnswer<Participant[]>> {
    const call = { ...opts, organizationParam: false, query: { page, limit } };
    return readAnswer(tenantRequest(nick, orgPath(nick, `/tickets/${seg(ticketId)}/participants`), call), (body) => participantsOf(body.data));
  },
  addTicketParticipant(nick: string, ticketId: string, body: { type: number; user_id: string }, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, `/tickets/${seg(ticketId)}/participants`), { ...opts, organizationParam: false, method: 'POST', body });
  },
  deleteTicketParticipant(nick: string, ticketId: string, participantId: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, `/tickets/${seg(ticketId)}/participants/${seg(participantId)}`), {
      ...opts,
      organizationParam: false,
      method: 'DELETE',
    });
  },
  listAgents(nick: string, search?: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, '/participants/agents'), { ...opts, organizationParam: false, query: searchQuery(search) });
  },
  listRequesters(nick: string, search?: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/participants/requesters', { ...opts, query: searchQuery(search) });
  },
  listAssignableAgents(nick: string, text = '', opts?: RequestOptions): Promise<TenantAnswer> {
    const q = new URLSearchParams({ page: '1', limit: '50' });
    if (text.trim()) q.set('q', text.trim());
    return tenantRequest(nick, orgPath(nick, '/agent/assignable'), { ...opts, organizationParam: false, query: q.toString() });
  },
};

export const links = {
  list(nick: string, ticketId: string, opts?: RequestOptions): Promise<ReadAnswer<Link[]>> {
    return readAnswer(tenantRequest(nick, orgPath(nick, `/tickets/${seg(ticketId)}/links`), { ...opts, organizationParam: false }), (body) =>
      linksOf(body.data),
    );
  },
  remote(nick: string, ticketId: string, linkId: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, `/tickets/${seg(ticketId)}/links/${seg(linkId)}/remote`), { ...opts, organizationParam: false });
  },
};

export const projects = {
  projects(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, '/projects'), { ...opts, organizationParam: false });
  },
  pass(nick: string, ticketId: string, body: { project_id: string; title: string; description: string }, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/tickets/${seg(ticketId)}/pass-to-project`, { ...opts, method: 'POST', body });
  },
};
