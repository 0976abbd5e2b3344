import type { TenantAnswer } from '../../session';
import { contacts } from '../../customers/contactsService';
import { agents } from '../../team/agents/agentsService';
import { ticketStatuses } from '../../tickets/statuses/ticketStatusService';
import { tickets } from '../../tickets/ticketsService';
import { agentResult, contactResult, statusMatches, statusResult, ticketResult, type SearchSource } from './results';

/** One category's answer; a refused answer counts as a failure of that category. */
async function bodyOf(category: string, request: Promise<TenantAnswer>): Promise<unknown> {
  const answer = await request;
  if (!answer.ok) throw new Error(`${category} answered ${answer.status}`);
  return answer.body;
}

function contactSource(type: 'contact' | 'customer' | 'supplier', types: 0 | 1 | 2): SearchSource {
  return {
    type,
    fetch: (nick, q, signal) => bodyOf(type, contacts.search(nick, types, q, 1, 8, { signal })),
    map: (nick, row) => contactResult(nick, row, type),
  };
}

/** The palette's six categories, searched in this order. */
export const paletteSources: SearchSource[] = [
  {
    type: 'ticket',
    fetch: (nick, q, signal) => bodyOf('ticket', tickets.search(nick, q, 'all', 1, 10, undefined, { signal })),
    map: ticketResult,
  },
  contactSource('contact', 0),
  contactSource('customer', 1),
  contactSource('supplier', 2),
  {
    type: 'agent',
    fetch: (nick, q, signal) => bodyOf('agent', agents.list(nick, { page: 1, limit: 6, q }, { signal })),
    map: agentResult,
  },
  {
    type: 'ticket_status',
    fetch: (nick, _q, signal) => bodyOf('ticket_status', ticketStatuses.list(nick, 1, 50, { signal })),
    map: statusResult,
    keep: statusMatches,
  },
];
