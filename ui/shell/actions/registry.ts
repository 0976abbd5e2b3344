// The application's actions in one place: screens to go to and commands to run.
// The search palette finds them by their title and keywords.

export interface AppAction {
  id: string;
  title: string;
  /** Other words that find it ("sla" for the SLA policies). */
  keywords: string[];
  /** The workspace path it goes to, relative to "/{nick}/". */
  path: string;
}

const actions = new Map<string, AppAction>();

/** Adds actions; answers the function that removes them again. */
export function registerActions(list: AppAction[]): () => void {
  for (const a of list) actions.set(a.id, a);
  return () => {
    for (const a of list) if (actions.get(a.id) === a) actions.delete(a.id);
  };
}

export function listActions(): AppAction[] {
  return [...actions.values()];
}

/** One letter would find most of them: a query starts counting at two. */
const MIN_QUERY = 2;

/** Actions where every word of the query starts a word of the title or keywords, those whose title starts with it first. */
export function findActions(query: string, list: AppAction[] = listActions()): AppAction[] {
  const q = query.trim().toLowerCase();
  if (q.length < MIN_QUERY) return [];
  const words = q.split(/\s+/);
  const hits = list.filter((a) => {
    const own = [a.title, ...a.keywords].join(' ').toLowerCase().split(/\s+/);
    return words.every((w) => own.some((o) => o.startsWith(w)));
  });
  const starts = (a: AppAction) => (a.title.toLowerCase().startsWith(q) ? 0 : 1);
  return hits.sort((a, b) => starts(a) - starts(b));
}

/** The workspace's screens. */
export const SCREENS: AppAction[] = [
  { id: 'go.dashboard', title: 'Dashboard', keywords: ['home', 'overview'], path: 'dashboard' },
  { id: 'go.tickets', title: 'Tickets', keywords: ['list', 'inbox'], path: 'tickets' },
  { id: 'ticket.new', title: 'New ticket', keywords: ['create ticket'], path: 'tickets/create' },
  { id: 'go.contacts', title: 'Contacts', keywords: ['people', 'requesters'], path: 'contacts' },
  { id: 'go.sla', title: 'SLA policies', keywords: ['sla', 'service level'], path: 'sla-policies' },
  { id: 'go.statuses', title: 'Ticket statuses', keywords: ['status', 'workflow'], path: 'ticket-status' },
  { id: 'go.ticket-settings', title: 'Ticket settings', keywords: ['settings', 'general'], path: 'settings/ticket/general' },
  { id: 'go.saved-replies', title: 'Saved replies', keywords: ['settings', 'canned', 'templates'], path: 'settings/ticket/saved-replies' },
  { id: 'go.reports', title: 'Ticket report', keywords: ['reports'], path: 'reports/ticket' },
];

registerActions(SCREENS);
