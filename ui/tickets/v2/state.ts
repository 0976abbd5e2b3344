// The workspace's choices kept on this device: read once on entry, written
// after every change. A value that cannot be read is ignored, never fatal.
import { isV2FilterKey, type Grouping, type Snoozes, type V2FilterKey, type WorkspaceTab } from './model';

export const KEYS = {
  tabs: 'tkv2_tabs',
  active: 'tkv2_active',
  filter: 'tkv2_filter',
  page: 'tkv2_page',
  view: 'tkv2_view',
  group: 'tkv2_group',
  snoozed: 'tkv2_snoozed',
  sidebar: 'tkv2_sidebar',
  listWidth: 'tkv2_listw',
} as const;

export const VIEWS = ['list', 'kanban', 'split', 'compact', 'activity'] as const;
export type View = (typeof VIEWS)[number];
const GROUPS: readonly Grouping[] = ['none', 'priority', 'status'];

export const DEFAULT_LIST_WIDTH = 380;
export const MIN_LIST_WIDTH = 260;
export const MAX_LIST_WIDTH = 600;

export interface Workspace {
  tabs: WorkspaceTab[];
  active: string | null;
  filter: V2FilterKey;
  page: number;
  view: View;
  group: Grouping;
  snoozed: Snoozes;
  sidebarCollapsed: boolean;
  listWidth: number;
}

export function clampWidth(width: number): number {
  return Math.round(Math.min(MAX_LIST_WIDTH, Math.max(MIN_LIST_WIDTH, width)));
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

function read(storage: Store, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function json(raw: string | null): unknown {
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

function tabOf(raw: unknown): WorkspaceTab | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '') return null;
  const priority = typeof r.priority === 'number' && Number.isInteger(r.priority) && r.priority >= 0 && r.priority <= 3 ? r.priority : 0;
  return {
    id: r.id,
    ticket_number: typeof r.ticket_number === 'string' ? r.ticket_number : '',
    title: typeof r.title === 'string' ? r.title : '',
    priority,
    pinned: r.pinned === true,
    starred: r.starred === true,
  };
}

export function restoreWorkspace(storage: Store, now = Date.now()): Workspace {
  const rawTabs = json(read(storage, KEYS.tabs));
  const seen = new Set<string>();
  const tabs: WorkspaceTab[] = [];
  for (const t of Array.isArray(rawTabs) ? rawTabs.map(tabOf) : []) {
    if (t && !seen.has(t.id)) {
      seen.add(t.id);
      tabs.push(t);
    }
  }
  const ordered = [...tabs.filter((t) => t.pinned), ...tabs.filter((t) => !t.pinned)];
  const active = read(storage, KEYS.active);
  const filter = read(storage, KEYS.filter);
  const pageText = read(storage, KEYS.page) ?? '';
  const page = /^\d+$/.test(pageText) && Number(pageText) >= 1 && Number.isSafeInteger(Number(pageText)) ? Number(pageText) : 1;
  const view = read(storage, KEYS.view);
  const group = read(storage, KEYS.group);
  const rawSnoozes = json(read(storage, KEYS.snoozed));
  const snoozed: Snoozes = {};
  if (typeof rawSnoozes === 'object' && rawSnoozes !== null && !Array.isArray(rawSnoozes)) {
    for (const [id, end] of Object.entries(rawSnoozes as Record<string, unknown>)) {
      if (typeof end === 'number' && Number.isFinite(end) && end > now) snoozed[id] = end;
    }
  }
  const width = Number(read(storage, KEYS.listWidth) ?? '');
  return {
    tabs: ordered,
    active: active !== null && ordered.some((t) => t.id === active) ? active : null,
    filter: isV2FilterKey(filter) ? filter : 'MyTickets',
    page,
    view: (VIEWS as readonly string[]).includes(view ?? '') ? (view as View) : 'list',
    group: (GROUPS as readonly string[]).includes(group ?? '') ? (group as Grouping) : 'none',
    snoozed,
    sidebarCollapsed: read(storage, KEYS.sidebar) === 'true',
    listWidth: Number.isFinite(width) && width > 0 ? clampWidth(width) : DEFAULT_LIST_WIDTH,
  };
}

export function storeWorkspace(storage: Store, w: Workspace): void {
  try {
    storage.setItem(KEYS.tabs, JSON.stringify(w.tabs));
    if (w.active) storage.setItem(KEYS.active, w.active);
    else storage.removeItem(KEYS.active);
    storage.setItem(KEYS.filter, w.filter);
    storage.setItem(KEYS.page, String(w.page));
    storage.setItem(KEYS.view, w.view);
    storage.setItem(KEYS.group, w.group);
    storage.setItem(KEYS.snoozed, JSON.stringify(w.snoozed));
    storage.setItem(KEYS.sidebar, w.sidebarCollapsed ? 'true' : 'false');
    storage.setItem(KEYS.listWidth, String(Math.round(w.listWidth)));
  } catch {
    // A full or blocked storage costs only what the next visit remembers.
  }
}
