import { optionalNumber } from '../session';
// The fixed set of ticket list filters, in the order they are shown, with
// the filter_type each one sends and the counts record they read.

export type TicketFilterKey =
  | 'MyTickets'
  | 'ParticipantTickets'
  | 'New'
  | 'Open'
  | 'Unread'
  | 'Recently'
  | 'Pending'
  | 'High'
  | 'Urgent'
  | 'Resolved'
  | 'Closed'
  | 'WaitingCustomer'
  | 'AllActive'
  | 'AllTickets';

export interface TicketFilter {
  key: TicketFilterKey;
  label: string;
  filterType: string;
  emptyText: string;
  /** Organization-wide: offered only to owners and holders of insights:read. */
  organizationWide: boolean;
  /** Keys under which the counts record may carry this filter's count, in reading order. */
  countKeys: readonly string[];
}

function filter(
  key: TicketFilterKey,
  label: string,
  filterType: string,
  emptyText: string,
  countKeys: readonly string[],
  organizationWide = false,
): TicketFilter {
  return { key, label, filterType, emptyText, countKeys, organizationWide };
}

export const TICKET_FILTERS: readonly TicketFilter[] = [
  filter('MyTickets', 'My Tickets', 'my_tickets', 'No tickets assigned to you.', ['my_tickets', 'MyTickets', 'myTickets']),
  filter('ParticipantTickets', 'Participant Tickets', 'participant_tickets', 'No tickets where you are a participant.', [
    'participant_tickets',
    'ParticipantTickets',
    'participantTickets',
  ]),
  filter('New', 'New', 'new', 'All tickets have been assigned.', ['new', 'New']),
  filter('Open', 'Open', 'open_status', 'No open tickets.', ['open', 'Open']),
  filter('Unread', 'Unread', 'unread', 'No unread tickets.', ['unread', 'Unread']),
  filter('Recently', 'Recently', 'recently', 'No tickets yet. Create your first one!', ['recently', 'Recently']),
  filter('Pending', 'Pending', 'pending', 'No pending tickets.', ['pending', 'Pending']),
  filter('High', 'High', 'high', 'No high priority tickets.', ['high', 'High']),
  filter('Urgent', 'Urgent', 'urgent', 'No urgent tickets.', ['urgent', 'Urgent']),
  filter('Resolved', 'Resolved', 'resolved', 'No resolved tickets.', ['resolved', 'Resolved']),
  filter('Closed', 'Closed', 'closed', 'No closed tickets.', ['closed', 'Closed']),
  filter('WaitingCustomer', 'Waiting Customer', 'waiting_customer', 'No tickets waiting for customer response.', [
    'waiting_customer',
    'WaitingCustomer',
    'waitingCustomer',
  ]),
  filter('AllActive', 'Organization · Active', 'open', 'No active tickets in the organization.', ['all_active', 'AllActive'], true),
  filter('AllTickets', 'Organization · All', 'all', 'No tickets in the organization yet.', ['all_tickets', 'AllTickets'], true),
];

export const DEFAULT_TICKET_FILTER: TicketFilterKey = 'MyTickets';

const BY_KEY = new Map(TICKET_FILTERS.map((f) => [f.key, f]));

export function isTicketFilterKey(value: unknown): value is TicketFilterKey {
  return typeof value === 'string' && BY_KEY.has(value as TicketFilterKey);
}

/** The filter named by a URL value; unknown or missing values give the default. */
export function ticketFilter(key: unknown): TicketFilter {
  return BY_KEY.get(isTicketFilterKey(key) ? key : DEFAULT_TICKET_FILTER)!;
}

/**
 * The filter a list shows. Organization-wide filters fall back to the default
 * for users without the organization view, once that is known.
 */
export function effectiveTicketFilter(key: unknown, canSeeOrganization: boolean | undefined): TicketFilter {
  const f = ticketFilter(key);
  return f.organizationWide && canSeeOrganization === false ? ticketFilter(DEFAULT_TICKET_FILTER) : f;
}

/** The filters offered to a user; organization-wide ones only when allowed. */
export function visibleTicketFilters(canSeeOrganization: boolean): TicketFilter[] {
  return TICKET_FILTERS.filter((f) => canSeeOrganization || !f.organizationWide);
}

export type TicketCounts = Record<TicketFilterKey, number>;

function asRecord(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

/**
 * Reads the counts answer: the object under `data`, or under a second `data`
 * inside it. Each count is taken from the first key present; 0 otherwise.
 */
export function readTicketCounts(body: unknown): TicketCounts {
  const outer = asRecord(asRecord(body)?.data) ?? {};
  const record = asRecord(outer.data) ?? outer;
  const counts = {} as TicketCounts;
  for (const f of TICKET_FILTERS) {
    let n: number | undefined;
    for (const k of f.countKeys) {
      n = optionalNumber(record[k]);
      if (n !== undefined) break;
    }
    counts[f.key] = n !== undefined && n > 0 ? n : 0;
  }
  return counts;
}

/** The number shown beside a filter's label, or nothing when it is 0. */
export function countBadge(counts: Partial<TicketCounts> | undefined, key: TicketFilterKey): number | undefined {
  const n = counts?.[key] ?? 0;
  return n > 0 ? n : undefined;
}
