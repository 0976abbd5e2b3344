// Every command of the keyboard ticket workspace, once: its keys (as the application's
// action registry writes them), its title and the words that find it. The screen registers
// them in the action registry while it is shown; its key handler, its quick-search palette
// and the menus' key hints read the same table.
import { keyLabel, type AppAction } from '../../shell/actions/registry';
import { keyMatches } from '../../shell/actions/shortcuts';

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
  { id: 'palette', title: 'Quick search', keys: ['Mod+K'], keywords: ['find', 'palette'], whileTyping: true },
  { id: 'escape', title: 'Close the palette, preview or selection', keys: ['Escape'], keywords: ['cancel', 'clear'], whileTyping: true },
  { id: 'next', title: 'Next ticket', keys: ['j', 'ArrowDown'], keywords: ['down', 'move'] },
  { id: 'prev', title: 'Previous ticket', keys: ['k', 'ArrowUp'], keywords: ['up', 'move'] },
  { id: 'open', title: 'Open ticket', keys: ['Enter'], keywords: ['show', 'pane'], needsTicket: true },
  { id: 'openFull', title: 'Open full page', keys: ['o'], keywords: ['ticket page'], needsTicket: true },
  { id: 'openBackground', title: 'Open in background tab', keys: ['b'], keywords: ['tab'], needsTicket: true },
  { id: 'edit', title: 'Edit ticket', keys: ['e'], keywords: ['change'], needsTicket: true },
  { id: 'closeTab', title: 'Close tab', keys: ['Mod+W'], keywords: ['tab'] },
  { id: 'closeUnpinned', title: 'Close unpinned', keys: ['Shift+W'], keywords: ['tabs'] },
  { id: 'pin', title: 'Pin tab', keys: ['p'], keywords: ['unpin', 'tab'] },
  { id: 'star', title: 'Star tab', keys: ['*'], keywords: ['unstar', 'mark', 'tab'] },
  { id: 'select', title: 'Select for bulk action', keys: ['x'], keywords: ['bulk', 'check'], needsTicket: true },
  { id: 'bulk', title: 'Bulk select', keys: ['Shift+X'], keywords: ['selection', 'many'] },
  { id: 'selectAll', title: 'Select all shown tickets', keys: ['Shift+A'], keywords: ['bulk', 'every'] },
  { id: 'bulkAction', title: 'Bulk action', keys: ['a'], keywords: ['assign', 'status', 'selected'] },
  { id: 'snooze30', title: 'Snooze 30 min', keys: ['s'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'snooze60', title: 'Snooze 1 hour', keys: ['h'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'snoozeTomorrow', title: 'Snooze until tomorrow', keys: ['t'], keywords: ['later', 'hide'], needsTicket: true },
  { id: 'search', title: 'Search tickets', keys: ['/'], keywords: ['filter', 'text'] },
  { id: 'viewList', title: 'List view', keys: ['1'], keywords: ['view', 'cards'] },
  { id: 'viewCompact', title: 'Compact view', keys: ['2'], keywords: ['view', 'dense'] },
  { id: 'viewSplit', title: 'Split view', keys: ['3'], keywords: ['view', 'pane'] },
  { id: 'viewKanban', title: 'Board view', keys: ['4'], keywords: ['view', 'kanban', 'columns'] },
  { id: 'viewActivity', title: 'Activity view', keys: ['5'], keywords: ['view', 'timeline'] },
  { id: 'group', title: 'Change grouping', keys: ['g'], keywords: ['group', 'priority', 'status'] },
  { id: 'advanced', title: 'Advanced filters', keys: ['f'], keywords: ['conditions', 'sla', 'custom fields'] },
  { id: 'clearFilters', title: 'Clear filters', keys: ['Shift+F'], keywords: ['conditions', 'reset'] },
  { id: 'sidebar', title: 'Show or hide the filter list', keys: ['['], keywords: ['sidebar', 'collapse'] },
  { id: 'nextPage', title: 'Next page', keys: ['n'], keywords: ['paging'] },
  { id: 'prevPage', title: 'Previous page', keys: ['Shift+N'], keywords: ['paging'] },
];

const BY_ID = new Map(COMMANDS.map((c) => [c.id, c]));

export function command(id: CommandId): Command {
  return BY_ID.get(id)!;
}

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** The command a key press stands for; the caller still decides whether typing blocks it. */
export function commandForKey(e: KeyPress): Command | undefined {
  return COMMANDS.find((c) => c.keys.some((k) => keyMatches(e as KeyboardEvent, k)));
}

const REGISTRY_PREFIX = 'tickets-v2.';

/**
 * The commands as the application's action registry lists them while the screen is shown:
 * the shortcuts dialog and the palettes read their keys from here, and choosing one runs it
 * on the live screen. The screen's own listener takes their key presses (it must win over the
 * application's Ctrl+K), so the application's dispatcher leaves them alone.
 */
export function registryEntries(run: (id: CommandId) => void): AppAction[] {
  return COMMANDS.map((c) => ({
    id: `${REGISTRY_PREFIX}${c.id}`,
    title: c.title,
    keywords: ['tickets', ...c.keywords, keyLabel(c.keys[0]).toLowerCase()],
    path: '',
    keys: c.keys,
    scope: 'tickets-v2',
    run: () => run(c.id),
    whileTyping: c.whileTyping,
    ownKeys: true,
  }));
}

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

/**
 * The screen's keys; `run` answers whether the command did something. Captured on the window,
 * so that this screen's Ctrl+K wins over the application's palette while it is shown, and a key
 * it used goes no further. Answers the function that stops listening.
 */
export function listenForKeys(run: (id: CommandId) => boolean, target: Window = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || e.isComposing) return;
    const cmd = commandForKey(e);
    if (!cmd) return;
    if (isTyping(e.target) && !cmd.whileTyping) return;
    // Inside dialogs and menus their own keys rule; only the palette's toggle reaches here.
    // An open dialog or menu (also one still taking the focus) keeps every other key to itself.
    const inLayer =
      (e.target instanceof HTMLElement && e.target.closest('[role="dialog"], [role="menu"], [role="listbox"]')) ||
      document.querySelector('[role="dialog"][data-state="open"], [role="menu"][data-state="open"]');
    if (inLayer && cmd.id !== 'palette') return;
    // Arrow keys and Enter keep their own meaning on other controls (tabs, buttons, the board).
    const el = e.target instanceof HTMLElement ? e.target : null;
    const onRow = !!el?.closest('[data-row-id]');
    if ((cmd.id === 'open' || e.key === 'ArrowDown' || e.key === 'ArrowUp') && !onRow && el !== document.body) return;
    // The board moves its cards with its own arrows, Enter, Space and Escape.
    if (el?.closest('[data-board]') && ['open', 'next', 'prev', 'escape'].includes(cmd.id)) return;
    if (run(cmd.id)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  target.addEventListener('keydown', onKey, true);
  return () => target.removeEventListener('keydown', onKey, true);
}
