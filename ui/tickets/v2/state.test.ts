import { describe, expect, it } from 'vitest';
import { KEYS, restoreWorkspace, storeWorkspace, type Workspace } from './state';

function storage(values: Record<string, string>) {
  const data = new Map(Object.entries(values));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const NOW = Date.parse('2026-12-31T12:00:00Z');
const tab = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  ticket_number: `NW-${id}`,
  title: `T ${id}`,
  priority: 1,
  pinned: false,
  starred: false,
  ...extra,
});

describe('restoring the workspace', () => {
  it('starts from the defaults with nothing stored', () => {
    expect(restoreWorkspace(storage({}), NOW)).toEqual({
      tabs: [],
      active: null,
      filter: 'MyTickets',
      page: 1,
      view: 'list',
      group: 'none',
      snoozed: {},
      sidebarCollapsed: false,
      listWidth: 380,
    });
  });

  it.each<[string, Record<string, string>, Partial<Workspace>]>([
    ['bad JSON tabs', { [KEYS.tabs]: '[{"id":' }, { tabs: [] }],
    ['tabs that are not a list', { [KEYS.tabs]: '{"id":"a"}' }, { tabs: [] }],
    ['tab entries without an id', { [KEYS.tabs]: JSON.stringify([{ title: 'x' }, tab('b')]) }, { tabs: [tab('b')] }],
    ['an unknown view', { [KEYS.view]: 'gallery' }, { view: 'list' }],
    ['a known view', { [KEYS.view]: 'kanban' }, { view: 'kanban' }],
    ['an unknown grouping', { [KEYS.group]: 'agent' }, { group: 'none' }],
    ['a filter this workspace does not offer', { [KEYS.filter]: 'AllTickets' }, { filter: 'MyTickets' }],
    ['a filter it offers', { [KEYS.filter]: 'WaitingCustomer' }, { filter: 'WaitingCustomer' }],
    ['a page that is not a whole number', { [KEYS.page]: '2.5' }, { page: 1 }],
    ['page 0', { [KEYS.page]: '0' }, { page: 1 }],
    ['page 3', { [KEYS.page]: '3' }, { page: 3 }],
    ['bad JSON snoozes', { [KEYS.snoozed]: 'nope' }, { snoozed: {} }],
    ['stale snoozes', { [KEYS.snoozed]: JSON.stringify({ gone: NOW - 1, ends: NOW, live: NOW + 60_000, odd: 'soon' }) }, { snoozed: { live: NOW + 60_000 } }],
    ['an active tab not among the tabs', { [KEYS.tabs]: JSON.stringify([tab('a')]), [KEYS.active]: 'zzz' }, { active: null }],
    ['an active tab among the tabs', { [KEYS.tabs]: JSON.stringify([tab('a'), tab('b')]), [KEYS.active]: 'b' }, { active: 'b' }],
    ['a collapsed sidebar', { [KEYS.sidebar]: 'true' }, { sidebarCollapsed: true }],
    ['a list width beyond the bounds', { [KEYS.listWidth]: '900' }, { listWidth: 600 }],
    ['a list width that is not a number', { [KEYS.listWidth]: 'wide' }, { listWidth: 380 }],
    [
      'pinned tabs stored after others',
      { [KEYS.tabs]: JSON.stringify([tab('a'), tab('p', { pinned: true })]) },
      { tabs: [tab('p', { pinned: true }), tab('a')] },
    ],
  ])('%s', (_, stored, expected) => {
    expect(restoreWorkspace(storage(stored), NOW)).toMatchObject(expected);
  });

  it('a storage that throws gives the defaults', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
      removeItem: () => undefined,
    };
    expect(restoreWorkspace(broken, NOW).view).toBe('list');
    expect(() => storeWorkspace(broken, restoreWorkspace(broken, NOW))).not.toThrow();
  });

  it('what is written reads back the same, and no active tab removes its key', () => {
    const s = storage({ [KEYS.active]: 'old' });
    const w: Workspace = {
      tabs: [tab('a', { starred: true })],
      active: null,
      filter: 'Urgent',
      page: 2,
      view: 'split',
      group: 'status',
      snoozed: { a: NOW + 5 },
      sidebarCollapsed: true,
      listWidth: 420,
    };
    storeWorkspace(s, w);
    expect(s.data.has(KEYS.active)).toBe(false);
    expect(restoreWorkspace(s, NOW)).toEqual(w);
  });
});
