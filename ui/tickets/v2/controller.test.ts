import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeTenant, seedSession, NICK, type FakeRequest } from '../testing/fakeTenant';
import { TICKET_HUB_EVENT } from '../hub/hub';
import { TicketsV2Controller } from './controller';
import { KEYS } from './state';

const row = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  ticket_number: `T-${id}`,
  status_name: 'Open',
  unread_count: 0,
  last_message_at: '2024-02-01T10:00:00Z',
  ...extra,
});
const page = (items: unknown[], total = items.length) => ({
  body: { success: true, data: { items, pagination: { page: 1, total, totalPages: Math.max(1, Math.ceil(total / 20)) } } },
});

let rows: unknown[];
let net: ReturnType<typeof fakeTenant>;

function memory() {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const lists = () => net.calls().filter((r: FakeRequest) => r.path === '/api/tickets');
const hub = (type: string, data: Record<string, unknown>) => window.dispatchEvent(new CustomEvent(TICKET_HUB_EVENT, { detail: { type, data } }));
const shownIds = (ctl: TicketsV2Controller) => ctl.shown().map((t) => t.id);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(new Date('2024-02-01T12:00:00Z'));
  seedSession();
  rows = [row('a'), row('b', { unread_count: 2 }), row('c')];
  net = fakeTenant((req) => {
    if (req.path === '/api/tickets/counts') return { body: { success: true, data: { my_tickets: 3 } } };
    if (req.path === '/api/tickets') return page(rows);
    return { body: { success: true, data: {} } };
  });
});

// A test that fails early still leaves no controller listening to the next one's events.
const made: TicketsV2Controller[] = [];
afterEach(() => {
  for (const c of made.splice(0)) c.stop();
  vi.useRealTimers();
});

async function started(storage = memory()) {
  const ctl = new TicketsV2Controller(NICK, { storage });
  made.push(ctl);
  ctl.start();
  await vi.advanceTimersByTimeAsync(0);
  return { ctl, storage };
}

describe('the workspace controller', () => {
  it('loads 20 rows of the stored filter and selects the remembered tab, with a row made of the tab when it is not loaded', async () => {
    const storage = memory();
    storage.setItem(KEYS.filter, 'Urgent');
    storage.setItem(KEYS.tabs, JSON.stringify([{ id: 'far', ticket_number: 'T-far', title: 'Far away', priority: 3 }]));
    storage.setItem(KEYS.active, 'far');
    const { ctl } = await started(storage);
    const q = lists()[0].url.searchParams;
    expect([q.get('filter_type'), q.get('limit'), q.get('page')]).toEqual(['urgent', '20', '1']);
    expect(ctl.get().paneTicket).toMatchObject({ id: 'far', ticket_number: 'T-far', title: 'Far away', priority: 3 });
    ctl.stop();
  });

  it('a snoozed ticket leaves at once and is back within 30 seconds of its end; the end survives a new controller', async () => {
    const { ctl, storage } = await started();
    ctl.snooze('b', 30);
    expect(shownIds(ctl)).toEqual(['a', 'c']);
    expect(JSON.parse(storage.getItem(KEYS.snoozed)!)).toEqual({ b: Date.now() + 30 * 60_000 });
    ctl.stop();

    const again = new TicketsV2Controller(NICK, { storage });
    made.push(again);
    again.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(shownIds(again)).toEqual(['a', 'c']);
    await vi.advanceTimersByTimeAsync(30 * 60_000 - 1000);
    expect(shownIds(again)).toEqual(['a', 'c']);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shownIds(again)).toEqual(['a', 'b', 'c']);
    expect(JSON.parse(storage.getItem(KEYS.snoozed)!)).toEqual({});
    again.stop();
  });

  it('opening marks the row read once, adds its tab after the pinned ones and shows the split; closing the only tab goes back to the list', async () => {
    const storage = memory();
    storage.setItem(KEYS.tabs, JSON.stringify([{ id: 'p', ticket_number: 'T-p', title: 'Pinned', priority: 0, pinned: true }]));
    const { ctl } = await started(storage);
    const b = ctl.get().rows.find((r) => r.id === 'b')!;
    ctl.open(b);
    ctl.open(ctl.get().rows.find((r) => r.id === 'b')!);
    await vi.advanceTimersByTimeAsync(0);
    expect(net.calls().filter((r) => r.method === 'PUT' && r.path === '/api/tickets/b/read')).toHaveLength(1);
    expect(ctl.get()).toMatchObject({ view: 'split', active: 'b' });
    expect(ctl.get().rows.find((r) => r.id === 'b')!.unread_count).toBe(0);
    expect(ctl.get().tabs.map((t) => t.id)).toEqual(['p', 'b']);

    ctl.open(
      ctl.get().rows.find((r) => r.id === 'a')!,
      true,
    );
    expect(ctl.get().tabs.map((t) => t.id)).toEqual(['p', 'a', 'b']);
    expect(ctl.get().active).toBe('b');

    ctl.closeUnpinned();
    expect(ctl.get()).toMatchObject({ active: 'p', view: 'split' });
    ctl.closeTab('p');
    expect(ctl.get()).toMatchObject({ tabs: [], active: null, paneTicket: null, view: 'list' });
    ctl.stop();
  });

  it('choosing a filter resets the page, the selection and the priority and status quick filters, and reloads the board', async () => {
    const { ctl } = await started();
    ctl.toggleSelected('a');
    ctl.setQuick({ priority: '2', status: 'Open', agent: 'Amara' });
    const board = ctl.get().boardKey;
    ctl.chooseFilter('Closed');
    expect(ctl.get()).toMatchObject({
      filter: 'Closed',
      page: 1,
      selecting: false,
      selected: [],
      quick: { priority: '', status: '', agent: 'Amara' },
      boardKey: board + 1,
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(lists().at(-1)!.url.searchParams.get('filter_type')).toBe('closed');
    ctl.stop();
  });

  it('hub events: a status change merges into its row without a reload, a burst of messages asks for counts once', async () => {
    const { ctl } = await started();
    const before = lists().length;
    const countsBefore = net.calls().filter((r) => r.path === '/api/tickets/counts').length;
    hub('TICKET_STATUS', { id: 'c', ticket_status_name: 'Resolved', ticket_status_id: 's3' });
    for (let i = 0; i < 10; i += 1) hub('NEW_MESSAGE', { ticket_id: 'c', preview: `m${i}` });
    expect(ctl.get().rows.map((r) => [r.id, r.ticket_status_name])).toEqual([
      ['a', 'Open'],
      ['b', 'Open'],
      ['c', 'Resolved'],
    ]);
    // The row stays where it is, with the newest preview and a count per message.
    expect(ctl.get().rows[2]).toMatchObject({ last_message_preview: 'm9', unread_count: 10 });
    await vi.advanceTimersByTimeAsync(1000);
    expect(net.calls().filter((r) => r.path === '/api/tickets/counts').length - countsBefore).toBe(1);
    expect(lists().length).toBe(before);
    ctl.stop();
  });

  it('NEW_TICKET reloads page 1 only for the filters that show new tickets', async () => {
    const { ctl } = await started();
    const before = lists().length;
    hub('NEW_TICKET', { id: 'z' });
    await vi.advanceTimersByTimeAsync(400);
    expect(lists().length).toBe(before + 1);
    ctl.chooseFilter('Closed');
    await vi.advanceTimersByTimeAsync(0);
    const after = lists().length;
    hub('NEW_TICKET', { id: 'y' });
    await vi.advanceTimersByTimeAsync(400);
    expect(lists().length).toBe(after);
    ctl.stop();
  });

  it('advanced conditions go with every load but never an assignee; clearing them reloads without any', async () => {
    const { ctl } = await started();
    const c = ctl.get().conditions;
    ctl.applyConditions({ ...c, statusIds: ['s1', 's2'], assigneeId: 'ag-1' });
    expect(ctl.advancedActive).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    const sent = lists().at(-1)!.url.searchParams;
    expect([sent.get('ticket_status_ids'), sent.get('assigned_agent_id'), sent.get('page')]).toEqual(['s1,s2', null, '1']);
    ctl.clearConditions();
    expect(ctl.advancedActive).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(lists().at(-1)!.url.searchParams.get('ticket_status_ids')).toBeNull();
  });
});
