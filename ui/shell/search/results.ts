export type SearchResultType = 'screen' | 'command' | 'ticket' | 'contact' | 'customer' | 'supplier' | 'agent' | 'ticket_status';

export interface SearchResult {
  id: string;
  type: SearchResultType;
  title: string;
  subtitle: string;
  /** Tickets only. */
  status?: string;
  /** Tickets only. */
  number?: string;
  href: string;
  /** The keys that run it too (screens and commands of the action registry). */
  keys?: string[];
  /** A command runs instead of going to `href`. */
  run?: () => void;
}

export const GROUPS: Array<{ type: SearchResultType; label: string }> = [
  { type: 'screen', label: 'Screens' },
  { type: 'command', label: 'Commands' },
  { type: 'ticket', label: 'Tickets' },
  { type: 'contact', label: 'Contacts' },
  { type: 'customer', label: 'Customers' },
  { type: 'supplier', label: 'Suppliers' },
  { type: 'agent', label: 'Agents' },
  { type: 'ticket_status', label: 'Ticket Statuses' },
];

type Row = Record<string, unknown>;

/** The list of an answer: `data.items`, else `data` when a list, else `items`, else the body when a list. */
export function listOf(body: unknown): Row[] {
  const asRows = (v: unknown): Row[] | null => (Array.isArray(v) ? v.filter((r): r is Row => !!r && typeof r === 'object') : null);
  if (body && typeof body === 'object' && !Array.isArray(body)) {
    const b = body as Row;
    const data = b.data;
    if (data && typeof data === 'object' && !Array.isArray(data)) {
      const items = asRows((data as Row).items);
      if (items) return items;
    }
    return asRows(data) ?? asRows(b.items) ?? [];
  }
  return asRows(body) ?? [];
}

function text(...values: unknown[]): string {
  for (const v of values) {
    if (typeof v === 'string' && v !== '') return v;
    if (typeof v === 'number') return String(v);
  }
  return '';
}

function idOf(row: Row): string {
  return text(row.id);
}

const seg = encodeURIComponent;

export function ticketResult(nick: string, row: Row): SearchResult {
  const id = idOf(row);
  const title = text(row.title) || 'Untitled';
  const number = text(row.ticket_number);
  const status = text(row.ticket_status_name);
  const query = new URLSearchParams({ title, number, status: status || 'Open', from: `/${nick}/tickets` });
  return {
    id,
    type: 'ticket',
    title,
    subtitle: text(row.contact_name, row.customer_name, row.assigned_agent_name),
    status,
    number,
    href: `/${seg(nick)}/tickets/${seg(id)}?${query.toString()}`,
  };
}

export function contactResult(nick: string, row: Row, type: 'contact' | 'customer' | 'supplier'): SearchResult {
  const id = idOf(row);
  const screen = type === 'customer' ? 'organizations' : 'contacts';
  return {
    id,
    type,
    title: text(row.display_name, row.name) || 'Unknown',
    subtitle: text(row.email, row.phone),
    href: `/${seg(nick)}/${screen}/view?id=${seg(id)}`,
  };
}

export function agentResult(nick: string, row: Row): SearchResult {
  return {
    id: idOf(row),
    type: 'agent',
    title: text(row.name, row.display_name) || 'Unknown Agent',
    subtitle: text(row.email, row.role_name),
    href: `/${seg(nick)}/agents`,
  };
}

export function statusResult(nick: string, row: Row): SearchResult {
  const count = typeof row.ticket_count === 'number' ? row.ticket_count : 0;
  return {
    id: idOf(row),
    type: 'ticket_status',
    title: text(row.name, row.ticket_status_name),
    subtitle: `${count} tickets`,
    href: `/${seg(nick)}/ticket-status`,
  };
}

export function statusMatches(row: Row, query: string): boolean {
  return text(row.name, row.ticket_status_name).toLowerCase().includes(query.toLowerCase());
}

/** One category of the palette: fetches its raw rows and maps each. */
export interface SearchSource {
  type: SearchResultType;
  fetch: (nick: string, query: string, signal: AbortSignal) => Promise<unknown>;
  map: (nick: string, row: Row) => SearchResult;
  /** Client-side narrowing for sources whose endpoint takes no query. */
  keep?: (row: Row, query: string) => boolean;
}

/**
 * Runs the categories one after another. A failing category is logged and skipped; a result without
 * an id, or with an id already listed by an earlier category, is dropped.
 */
export async function runSearch(nick: string, query: string, sources: SearchSource[], signal: AbortSignal): Promise<SearchResult[]> {
  const seen = new Set<string>();
  const results: SearchResult[] = [];
  for (const source of sources) {
    if (signal.aborted) break;
    let rows: Row[];
    try {
      rows = listOf(await source.fetch(nick, query, signal));
    } catch (error) {
      if (signal.aborted) break;
      console.warn(`[Search] ${source.type} search failed:`, error);
      continue;
    }
    for (const row of rows) {
      if (source.keep && !source.keep(row, query)) continue;
      const result = source.map(nick, row);
      if (!result.id || seen.has(result.id)) continue;
      seen.add(result.id);
      results.push(result);
    }
  }
  return results;
}
