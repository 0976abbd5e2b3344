// The agent-teams family; the organization goes in the path.
import { organizationOf, tenantRequest, type RequestOptions } from '../../session';

const base = (nick: string) => `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/agent-teams`;

export const teams = {
  list: (nick: string, o: RequestOptions = {}) => tenantRequest(nick, base(nick), { ...o, organizationParam: false }),
  create: (nick: string, name: string, o: RequestOptions = {}) =>
    tenantRequest(nick, base(nick), { ...o, organizationParam: false, method: 'POST', body: { name } }),
  rename: (nick: string, id: string, name: string, o: RequestOptions = {}) =>
    tenantRequest(nick, `${base(nick)}/${encodeURIComponent(id)}`, { ...o, organizationParam: false, method: 'PUT', body: { name } }),
  setMembers: (nick: string, id: string, agentIds: string[], o: RequestOptions = {}) =>
    tenantRequest(nick, `${base(nick)}/${encodeURIComponent(id)}/members`, { ...o, organizationParam: false, method: 'PUT', body: { agent_ids: agentIds } }),
  remove: (nick: string, id: string, o: RequestOptions = {}) =>
    tenantRequest(nick, `${base(nick)}/${encodeURIComponent(id)}`, { ...o, organizationParam: false, method: 'DELETE' }),
};
