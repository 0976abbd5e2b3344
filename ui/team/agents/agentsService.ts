// The agents family: agents, assignable agents, availability of all agents and
// duty records. The organization goes in the path, never as organization_id.
import { organizationOf, tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';
import { roles } from '../roles/rolesService';
import { dutyPeriodQuery, type DutyPeriodSelector } from './agent';

export interface AgentListQuery {
  page?: number;
  limit?: number;
  q?: string;
}

export interface AgentBody {
  email: string;
  role_id: string;
  participant_type: number;
}

const base = (nick: string) => `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}`;

function listQuery(query: AgentListQuery, defaults: { page: number; limit: number }) {
  const q = (query.q ?? '').trim();
  return { page: query.page ?? defaults.page, limit: query.limit ?? defaults.limit, ...(q ? { q } : {}) };
}

function call<T>(
  nick: string,
  path: string,
  o: { method?: string; body?: unknown; query?: Record<string, string | number> } & RequestOptions = {},
): Promise<TenantAnswer<T>> {
  return tenantRequest<T>(nick, `${base(nick)}${path}`, { ...o, organizationParam: false });
}

export const agents = {
  list: (nick: string, query: AgentListQuery = {}, o: RequestOptions = {}) => call(nick, '/agent', { ...o, query: listQuery(query, { page: 1, limit: 10 }) }),
  assignable: (nick: string, query: AgentListQuery = {}, o: RequestOptions = {}) =>
    call(nick, '/agent/assignable', { ...o, query: listQuery(query, { page: 1, limit: 50 }) }),
  invite: (nick: string, body: AgentBody, o: RequestOptions = {}) => call(nick, '/agent', { ...o, method: 'POST', body }),
  change: (nick: string, id: string, body: AgentBody, o: RequestOptions = {}) =>
    call(nick, `/agent/${encodeURIComponent(id)}`, { ...o, method: 'PUT', body: { ...body, status: 0 } }),
  remove: (nick: string, id: string, o: RequestOptions = {}) => call(nick, `/agent/${encodeURIComponent(id)}`, { ...o, method: 'DELETE' }),
  availability: (nick: string, o: RequestOptions = {}) => call(nick, '/agent-availability', o),
  duty: (nick: string, period: DutyPeriodSelector, o: RequestOptions = {}) => call(nick, '/duty', { ...o, query: dutyPeriodQuery(period) }),
  dutySessions: (nick: string, agentId: string, period: DutyPeriodSelector, o: RequestOptions = {}) =>
    call(nick, `/duty/${encodeURIComponent(agentId)}/sessions`, { ...o, query: dutyPeriodQuery(period) }),
};

/** The workspace's roles for the agent dialogs (first page of up to 100). */
export function listRoleOptions(nick: string, o: RequestOptions = {}) {
  return roles.list(nick, 1, 100, o);
}
