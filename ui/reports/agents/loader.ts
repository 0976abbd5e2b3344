// Loading the agent report's tickets from the ticket report endpoint: one
// agent's pages (the first, then the rest at once), and the team in groups of
// five agents so only a few requests are in flight at a time. Everything
// stops when the signal aborts (a new range or view).
import type { TenantAnswer } from '../../session';
import { readAgentTickets, type AgentTicket } from './model';

export const GROUP_SIZE = 5;
export const TICKETS_FAILED = 'Failed to load tickets';

export type FetchPage = (page: number, signal: AbortSignal) => Promise<TenantAnswer>;

function itemsOf(answer: TenantAnswer): AgentTicket[] {
  const body = (answer.body ?? {}) as Record<string, unknown>;
  const data = (body.data ?? {}) as Record<string, unknown>;
  return readAgentTickets(data.items ?? body.items ?? body.tickets);
}

function pagesOf(answer: TenantAnswer): number {
  type Paged = { pagination?: { totalPages?: unknown }; total_pages?: unknown };
  const body = (answer.body ?? {}) as Paged & { data?: Paged };
  const n = Number(body.data?.pagination?.totalPages ?? body.pagination?.totalPages ?? body.data?.total_pages ?? 1);
  return Number.isInteger(n) && n > 1 ? n : 1;
}

export async function loadAgentTickets(fetchPage: FetchPage, signal: AbortSignal): Promise<AgentTicket[]> {
  const first = await fetchPage(1, signal);
  if (!first.success) throw new Error(TICKETS_FAILED);
  const rest = await Promise.all(
    Array.from({ length: pagesOf(first) - 1 }, async (_, i) => {
      const answer = await fetchPage(i + 2, signal);
      if (!answer.success) throw new Error(TICKETS_FAILED);
      return itemsOf(answer);
    }),
  );
  return itemsOf(first).concat(...rest);
}

/** Every agent's tickets, five agents at a time; an agent whose load fails has none. */
export async function loadTeam<A>(
  agents: readonly A[],
  load: (agent: A, signal: AbortSignal) => Promise<AgentTicket[]>,
  signal: AbortSignal,
): Promise<AgentTicket[][]> {
  const aborted = () => new DOMException('Aborted', 'AbortError');
  const out: AgentTicket[][] = [];
  for (let i = 0; i < agents.length; i += GROUP_SIZE) {
    const group = agents.slice(i, i + GROUP_SIZE);
    const tickets = await Promise.all(group.map((a) => load(a, signal).catch((): AgentTicket[] => [])));
    if (signal.aborted) throw aborted();
    out.push(...tickets);
  }
  return out;
}
