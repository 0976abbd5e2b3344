// Every command of the keyboard ticket workspace, once: its key, its title and
// the words that find it. The key handler, the quick-search palette, the menus'
// key hints and the application's action registry all read this table.
import type { AppAction } from '../../shell/actions/registry';

export type CommandId =
  | 'palette'
  | 'escape'
  | 'next'
  | 'prev'
  | 'open'
  | 'openFull'
  | 'openBackground'
  | 'edit'
  | 'closeTab'
  | 'closeUnpinned'
  | 'pin'
  | 'star'
  | 'select'
  | 'bulk'
  | 'selectAll'
  | 'bulkAction'
  | 'snooze30'
  | 'snooze60'
  | 'snoozeTomorrow'
  | 'search'
  | 'viewList'
  | 'viewCompact'
  | 'viewSplit'
  | 'viewKanban'
  | 'viewActivity'
  | 'group'
  | 'advanced'
  | 'clearFilters'
  | 'sidebar'
  | 'nextPage'
  | 'prevPage';

export interface Command {
  id: CommandId;
  title: string;
  /** Shown beside the title: the first is the main key. */
  keys: string[];
  keywords: string[];
  /** Runs even while the focus is in a text box. */
  whileTyping?: boolean;
  /** Acts on the focused (or active) ticket. */
  needsTicket?: boolean;
}

export const COMMANDS: readonly Command[] = [
  { id: 'palette', title: 'Quick search', keys: ['Ctrl+K'], keywords: ['find', 'palette'], whileTyping: true },
  { id: 'escape', title: 'Close the palette, preview or selection', keys: ['Escape'], keywords: ['cancel', 'clear'], whileTyping: true },
  { id: 'next', title: 'Next ticket', keys: ['J', 'ArrowDown'], keywords: ['down', 'move'] },
  { id: 'prev', title: 'Previous ticket', keys: ['K', 'ArrowUp'], keywords: ['up', 'move'] },
  { id: 'open', title: 'Open ticket', keys: ['Enter'], keywords: ['show', 'pane'], needsTicket: true },
  { id: 'openFull', title: 'Open full page', keys: ['O'], keywords: ['ticket page'], needsTicket: true },
  { id: 'openBackground', title: 'Open in background tab', keys: ['B'], keywords: ['tab'], needsTicket: true },
  { id: 'edit', title: 'Edit ticket', keys: ['E'], keywords: ['change'], needsTicket: true },
  { id: 'closeTab', title: 'Close tab', keys: ['Ctrl+W'], keywords: ['tab'] },
  { id: 'closeUnpinned', title: 'Close unpinned', keys: ['Shift+W'], keywords: ['tabs'] },
  { id: 'pin', title: 'Pin tab', keys: ['P'], keywords: ['unpin', 'tab'] },
  { id: 'star', title: 'Star tab', keys: ['*'], keywords: ['unstar', 'mark', 'tab'] },
  { id: 'select', title: 'Select for bulk action', keys: ['X'], keywords: ['bulk', 'check'], needsTicket: true },
  { id: 'bulk', title: 'Bulk select', keys: ['Shift+X'], keywords: ['selection', 'many'] },
  { id: 'selectAll', title: 'Select all shown tickets', keys: ['Shift+A'], keywords: ['bulk', 'every'] },
  { id: 'bulkAction', title: 'Bulk action', keys: ['A'], keywords: ['assign', 'status', 'selected'] },
  { id: 'snooze30', title: 'Snooze 30 min', keys: ['S'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'snooze60', title: 'Snooze 1 hour', keys: ['H'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'snoozeTomorrow', title: 'Snooze until tomorrow', keys: ['T'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'search', title: 'Search tickets', keys: ['/'], keywords: ['filter', 'text'] },
  { id: 'viewList', title: 'List view', keys: ['1'], keywords: ['view', 'cards'] },
  { id: 'viewCompact', title: 'Compact view', keys: ['2'], keywords: ['view', 'dense'] },
  { id: 'viewSplit', title: 'Split view', keys: ['3'], keywords: ['view', 'pane'] },
  { id: 'viewKanban', title: 'Board view', keys: ['4'], keywords: ['view', 'kanban', 'columns'] },
  { id: 'viewActivity', title: 'Activity view', keys: ['5'], keywords: ['view', 'timeline'] },
  { id: 'group', title: 'Change grouping', keys: ['G'], keywords: ['group', 'priority', 'status'] },
  { id: 'advanced', title: 'Advanced filters', keys: ['F'], keywords: ['conditions', 'sla', 'custom fields'] },
  { id: 'clearFilters', title: 'Clear filters', keys: ['Shift+F'], keywords: ['conditions', 'reset'] },
  { id: 'sidebar', title: 'Show or hide the filter list', keys: ['['], keywords: ['sidebar', 'collapse'] },
  { id: 'nextPage', title: 'Next page', keys: ['N'], keywords: ['paging'] },
  { id: 'prevPage', title: 'Previous page', keys: ['Shift+N'], keywords: ['paging'] },
];

const BY_ID = new Map(COMMANDS.map((c) => [c.id, c]));

export function command(id: CommandId): Command {
  return BY_ID.get(id)!;
}

/** The key as people read it, ⌘ for Ctrl on Apple keyboards. */
export function keyLabel(key: string, apple = false): string {
  const k = key.replace('ArrowDown', '↓').replace('ArrowUp', '↑');
  return apple ? k.replace('Ctrl+', '⌘') : k;
}

/** The one name a key press has in the table: "Ctrl+K", "Shift+X", "J", "ArrowDown", "*". */
export function keyName(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): string {
  if (e.altKey) return '';
  let key = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  const printable = e.key.length === 1 && !/[A-Z]/i.test(e.key);
  // Shift is part of a symbol's own character ("*", "["); it is named only with letters.
  const shift = e.shiftKey && !printable && e.key.length === 1 ? 'Shift+' : e.shiftKey && e.key.length > 1 ? 'Shift+' : '';
  if (key === ' ') key = 'Space';
  return `${e.ctrlKey || e.metaKey ? 'Ctrl+' : ''}${shift}${key}`;
}

/** The command a key press stands for; the caller still decides whether typing blocks it. */
export function commandForKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): Command | undefined {
  const name = keyName(e);
  if (!name) return undefined;
  return COMMANDS.find((c) => c.keys.includes(name));
}

/** The commands as the application's action registry lists them; choosing one runs it here. */
export function registryEntries(): AppAction[] {
  return COMMANDS.filter((c) => c.id !== 'palette' && c.id !== 'escape').map((c) => ({
    id: `tickets-v2.${c.id}`,
    title: c.title,
    keywords: ['tickets', ...c.keywords, c.keys[0].toLowerCase()],
    path: `tickets-v2?run=${c.id}`,
  }));
}

export function isCommandId(value: unknown): value is CommandId {
  return typeof value === 'string' && BY_ID.has(value as CommandId);
}
