import { organizationOf, tenantRequest } from '../../session/family';
import { agentResult, contactResult, statusMatches, statusResult, ticketResult, type SearchSource } from './results';

/** One category's request; a refused answer counts as a failure of that category. */
async function get(nick: string, path: string, query: Record<string, string | number>, signal: AbortSignal, organizationParam = true): Promise<unknown> {
  const answer = await tenantRequest(nick, path, { query, signal, organizationParam });
  if (!answer.ok) throw new Error(`${path} answered ${answer.status}`);
  return answer.body;
}

function contactSource(type: 'contact' | 'customer' | 'supplier', types: 0 | 1 | 2): SearchSource {
  return {
    type,
    fetch: (nick, q, signal) => get(nick, '/api/contacts/search', { page: 1, limit: 8, types, q }, signal),
    map: (nick, row) => contactResult(nick, row, type),
  };
}

/** The palette's six categories, searched in this order. */
export const paletteSources: SearchSource[] = [
  {
    type: 'ticket',
    fetch: (nick, q, signal) => get(nick, '/api/tickets/search', { q, filter_type: 'all', page: 1, limit: 10 }, signal),
    map: ticketResult,
  },
  contactSource('contact', 0),
  contactSource('customer', 1),
  contactSource('supplier', 2),
  {
    type: 'agent',
    // The agent family carries the organization in its path.
    fetch: async (nick, q, signal) =>
      get(nick, `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/agent`, { page: 1, limit: 6, q }, signal, false),
    map: agentResult,
  },
  {
    type: 'ticket_status',
    fetch: (nick, _q, signal) => get(nick, '/api/ticket-status', { page: 1, limit: 50 }, signal),
    map: statusResult,
    keep: statusMatches,
  },
];
