// The application's actions in one place: screens to go to and commands to run.
// The search palette finds them by their title and keywords; the shortcut
// dispatcher runs commands by their keys; the shortcuts dialog and the menus
// read their titles and keys from here.

/** Where a command works: everywhere, on the ticket list, on one open ticket, or in the ticket workspace. */
export type ActionScope = 'global' | 'ticket-list' | 'ticket' | 'tickets-v2';

export interface AppAction {
  id: string;
  title: string;
  /** Other words that find it ("sla" for the SLA policies). */
  keywords: string[];
  /** The workspace path it goes to, relative to "/{nick}/"; empty for a command. */
  path: string;
  /** Keys that run it, as `keyLabel` reads them: "j", "ArrowDown", "Enter", "?", "Mod+K", "Shift+X". */
  keys?: string[];
  /** Where it works; global when absent. */
  scope?: ActionScope;
  /** What a command does. A command without one is known (and listed) but not available here. */
  run?: () => void;
  /** Its keys work only while the focus is inside this element; such a command wins over one without. */
  within?: () => Element | null;
  /** Its keys work only when this answers true for the key press. */
  when?: (event: KeyboardEvent) => boolean;
  /** Its keys work while typing in a text box too (keys with Ctrl or ⌘). */
  whileTyping?: boolean;
  /** The screen that registered it listens for its keys itself; the dispatcher leaves them alone. */
  ownKeys?: boolean;
}

// Each id keeps every registration, the latest on top: a screen that binds a command
// to its own rows hides the bare definition until it unmounts.
const actions = new Map<string, AppAction[]>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const l of [...listeners]) l();
}

/** Adds actions; answers the function that removes them again. */
export function registerActions(list: AppAction[]): () => void {
  for (const a of list) actions.set(a.id, [...(actions.get(a.id) ?? []), a]);
  changed();
  return () => {
    for (const a of list) {
      const stack = (actions.get(a.id) ?? []).filter((x) => x !== a);
      if (stack.length) actions.set(a.id, stack);
      else actions.delete(a.id);
    }
    changed();
  };
}

export function listActions(): AppAction[] {
  return [...actions.values()].map((stack) => stack[stack.length - 1]);
}

export function getAction(id: string): AppAction | undefined {
  const stack = actions.get(id);
  return stack?.[stack.length - 1];
}

/** For `useSyncExternalStore`: changes whenever an action comes or goes. */
export function subscribeActions(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
export const actionsVersion = (): number => version;

/** A screen goes somewhere; a command runs. */
export const isScreen = (a: AppAction): boolean => !a.run && a.path !== '';
export const isCommand = (a: AppAction): boolean => !!a.run;

/** One letter would find most of them: a query starts counting at two. */
const MIN_QUERY = 2;

/** What the palette offers: the screens, and the commands that can run here. */
export function offeredActions(): AppAction[] {
  return listActions().filter((a) => isScreen(a) || isCommand(a));
}

/** Actions where every word of the query starts a word of the title or keywords, those whose title starts with it first. */
export function findActions(query: string, list: AppAction[] = offeredActions()): AppAction[] {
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

const mac = () => typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

const NAMED: Record<string, string> = { ArrowDown: '↓', ArrowUp: '↑', ArrowLeft: '←', ArrowRight: '→', Enter: 'Enter', Escape: 'Esc', ' ': 'Space' };

/** A key as people read it: "↓", "Ctrl+K" (⌘K on a Mac), "J" for j, "Shift+X" beside x. */
export function keyLabel(key: string): string {
  const parts = key.split('+');
  const last = parts.pop() ?? '';
  const named = NAMED[last] ?? (last.length === 1 ? last.toUpperCase() : last);
  const base = parts.includes('Shift') ? `Shift+${named}` : named;
  if (!parts.includes('Mod')) return base;
  return mac() ? `⌘${base}` : `Ctrl+${base}`;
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

/**
 * The commands and their keys. The screens that can run one bind it while they are shown
 * (`bindCommand`); until then it is only listed in the shortcuts dialog.
 */
export const COMMANDS: AppAction[] = [
  { id: 'app.search', title: 'Search', keywords: ['find', 'palette'], path: '', keys: ['Mod+K'], scope: 'global' },
  { id: 'app.shortcuts', title: 'Keyboard shortcuts', keywords: ['keys', 'help', 'hotkeys'], path: '', keys: ['?'], scope: 'global' },
  { id: 'list.next', title: 'Next ticket', keywords: ['down', 'move'], path: '', keys: ['j', 'ArrowDown'], scope: 'ticket-list' },
  { id: 'list.previous', title: 'Previous ticket', keywords: ['up', 'move'], path: '', keys: ['k', 'ArrowUp'], scope: 'ticket-list' },
  { id: 'list.open', title: 'Open ticket', keywords: ['show'], path: '', keys: ['Enter'], scope: 'ticket-list' },
  { id: 'list.reply', title: 'Reply', keywords: ['answer', 'respond', 'ticket'], path: '', keys: ['r'], scope: 'ticket-list' },
  { id: 'list.note', title: 'Add note', keywords: ['internal', 'comment', 'ticket'], path: '', keys: ['n'], scope: 'ticket-list' },
  { id: 'list.assign', title: 'Assign to me', keywords: ['take', 'self', 'ticket'], path: '', keys: ['a'], scope: 'ticket-list' },
  { id: 'list.close', title: 'Close ticket', keywords: ['done', 'resolve', 'status'], path: '', keys: ['e'], scope: 'ticket-list' },
  { id: 'ticket.reply', title: 'Reply', keywords: ['answer', 'respond', 'ticket'], path: '', keys: ['r'], scope: 'ticket' },
  { id: 'ticket.note', title: 'Add note', keywords: ['internal', 'comment', 'ticket'], path: '', keys: ['n'], scope: 'ticket' },
  { id: 'ticket.close', title: 'Close ticket', keywords: ['done', 'resolve', 'status'], path: '', keys: ['e'], scope: 'ticket' },
  { id: 'ticket.back', title: 'Back to the list', keywords: ['leave', 'list'], path: '', keys: ['Escape'], scope: 'ticket' },
];

/** A command's definition with what it does here; the unbinding function is answered. */
export function bindCommand(id: string, run: () => void, extra: Pick<AppAction, 'within' | 'when' | 'whileTyping'> = {}): () => void {
  const base = COMMANDS.find((c) => c.id === id);
  if (!base) throw new Error(`no command ${id}`);
  return registerActions([{ ...base, run, ...extra }]);
}

registerActions(SCREENS);
registerActions(COMMANDS);
