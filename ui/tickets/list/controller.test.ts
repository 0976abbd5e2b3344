import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeTenant, seedSession, NICK, type FakeRequest } from '../testing/fakeTenant';
import { TICKET_HUB_EVENT } from '../hub/hub';
import { TicketListController } from './controller';
import { useNotificationCentre } from '../../shell/notifications/store';

interface Row {
  id: string;
  ticket_number?: string;
  ticket_status_name?: string;
  unread_count?: number;
  last_message_at?: string;
  assigned_agent_id?: string;
}

const rows = (n: number, prefix = 't'): Row[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `${prefix}${i + 1}`,
    ticket_number: `T-${i + 1}`,
    ticket_status_name: 'Open',
    unread_count: 0,
    last_message_at: `2024-01-0${(i % 9) + 1}T10:00:00Z`,
  }));

const page = (items: Row[], total = items.length, p = 1) => ({
  body: { success: true, data: { items, pagination: { page: p, total, totalPages: Math.max(1, Math.ceil(total / 10)) } } },
});
const counts = (c: Record<string, number>) => ({ body: { success: true, data: c } });

let handler: (req: FakeRequest) => { status?: number; body?: unknown } | undefined;
let net: ReturnType<typeof fakeTenant>;

function controller(search = '') {
  let current = search;
  const writes: Array<{ search: string; replace: boolean }> = [];
  const ctl = new TicketListController(NICK, {
    read: () => current,
    write: (s, replace) => {
      current = s;
      writes.push({ search: s, replace });
    },
  });
  return { ctl, writes, url: () => current };
}

const lists = () => net.calls().filter((r) => r.path === '/api/tickets' || r.path === '/api/tickets/unread' || r.path === '/api/tickets/search');
const countCalls = () => net.calls().filter((r) => r.path === '/api/tickets/counts');
const hub = (type: string, data: Record<string, unknown>, own = false) =>
  window.dispatchEvent(new CustomEvent(TICKET_HUB_EVENT, { detail: { type, data, is_own_message: own } }));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(new Date('2024-02-01T12:00:00Z'));
  seedSession();
  handler = (req) => {
    if (req.path === '/api/tickets/counts') return counts({ unread: 5, my_tickets: 3 });
    if (req.path === '/api/tickets' || req.path === '/api/tickets/unread') return page(rows(3));
    return undefined;
  };
  net = fakeTenant((req) => handler(req));
});

afterEach(() => {
  vi.useRealTimers();
});

async function started(search = '') {
  const c = controller(search);
  c.ctl.start();
  await vi.advanceTimersByTimeAsync(0);
  return c;
}

describe('live updates', () => {
  it('moves a ticket on page 1 to the top before the server answers, keeping its count for own messages', async () => {
    const { ctl } = await started();
    net.requests.length = 0;
    hub('NEW_MESSAGE', { ticket_id: 't3', preview: 'hello', last_message_at: '2024-02-01T11:59:00Z' }, true);
    let s = ctl.get();
    expect(s.rows.map((r) => r.id)).toEqual(['t3', 't1', 't2']);
    expect(s.rows[0]).toMatchObject({ last_message_preview: 'hello', unread_count: 0, activity_at: '2024-02-01T11:59:00Z' });
    expect(lists()).toHaveLength(0);

    hub('NEW_MESSAGE', { ticket_id: 't2', content: 'x'.repeat(100) });
    s = ctl.get();
    expect(s.rows[0]).toMatchObject({ id: 't2', unread_count: 1, last_message_preview: 'x'.repeat(80) });
    hub('UNREAD_COUNT', { ticket_id: 't1', unread_count: 7 });
    expect(ctl.get().rows[0]).toMatchObject({ id: 't1', unread_count: 7 });
    ctl.stop();
  });

  it('coalesces a burst of events into one counts request and one silent reload', async () => {
    const { ctl } = await started();
    net.requests.length = 0;
    for (let i = 0; i < 100; i += 1) {
      hub(i % 3 === 0 ? 'NEW_TICKET' : i % 3 === 1 ? 'NEW_MESSAGE' : 'TICKET_STATUS', { id: `x${i}`, ticket_id: 't1' });
      await vi.advanceTimersByTimeAsync(10);
    }
    await vi.advanceTimersByTimeAsync(1000);
    expect(countCalls()).toHaveLength(1);
    expect(lists()).toHaveLength(1);
    ctl.stop();
  });

  it('refreshes the counts and page 1 every few seconds while events keep coming', async () => {
    const { ctl } = await started();
    net.requests.length = 0;
    // An event every 200 ms for 12 s: shorter gaps than either debounce.
    for (let i = 0; i < 60; i += 1) {
      hub('TICKET_STATUS', { id: `s${i}`, ticket_id: 't1' });
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(countCalls().length).toBeGreaterThanOrEqual(3);
    expect(countCalls().length).toBeLessThanOrEqual(6);
    expect(lists().length).toBeGreaterThanOrEqual(3);
    expect(lists().length).toBeLessThanOrEqual(6);
    ctl.stop();
  });

  it('says "Ticket list updated" when a quiet reload changes the rows, and nothing when they are the same', async () => {
    const { ctl } = await started();
    useNotificationCentre.setState({ announcement: null });
    hub('TICKET_STATUS', { id: 's1', ticket_id: 't1' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(useNotificationCentre.getState().announcement).toBeNull();
    handler = (req) => (req.path === '/api/tickets' ? page(rows(4)) : req.path === '/api/tickets/counts' ? counts({}) : undefined);
    hub('NEW_TICKET', { id: 't4' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(useNotificationCentre.getState().announcement?.text).toBe('Ticket list updated');
    ctl.stop();
  });

  it('on another page goes back to page 1 with the address replaced', async () => {
    handler = (req) => (req.path === '/api/tickets' ? page(rows(10), 40, Number(req.url.searchParams.get('page'))) : undefined);
    const { ctl, writes } = await started('filter=Recently&page=3');
    expect(ctl.get().page).toBe(3);
    hub('NEW_TICKET', { id: 'n1' });
    expect(ctl.get().page).toBe(1);
    expect(writes.at(-1)).toMatchObject({ replace: true });
    expect(new URLSearchParams(writes.at(-1)!.search).get('page')).toBe('1');
    ctl.stop();
  });

  it('polls every 15 s without the hub', async () => {
    const { ctl } = await started();
    net.requests.length = 0;
    await vi.advanceTimersByTimeAsync(14_000);
    expect(lists()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(lists()).toHaveLength(1);
    expect(lists()[0].url.searchParams.get('page')).toBe('1');
    ctl.stop();
  });
});

describe('the Unread filter', () => {
  const withClosed = [
    { id: 'a', ticket_status_name: 'Open', unread_count: 2 },
    { id: 'b', ticket_status_name: ' Closed ', unread_count: 1 },
  ];

  it.each([
    ['filter=Unread', '/api/tickets/unread', null],
    ['filter=Unread&ticket_status_ids=s1', '/api/tickets', 'unread'],
  ])('%s reads %s and hides closed tickets', async (search, path, filterType) => {
    handler = (req) => (req.path === '/api/tickets' || req.path === '/api/tickets/unread' ? page(withClosed) : undefined);
    const { ctl } = await started(search);
    const [req] = lists();
    expect(req.path).toBe(path);
    expect(req.url.searchParams.get('filter_type')).toBe(filterType);
    expect(ctl.get().rows.map((r) => r.id)).toEqual(['a']);
    ctl.stop();
  });
});

describe('the address', () => {
  it('falls back from an organization-wide filter to My Tickets once the permission check says no', async () => {
    handler = (req) => {
      if (req.path === '/api/permissions/me')
        return { body: { success: true, data: { permissions: [{ resource: 'tickets', action: 'read' }], is_owner: false } } };
      return req.path === '/api/tickets' ? page(rows(2)) : undefined;
    };
    const { ctl, url } = await started('filter=AllTickets');
    await vi.advanceTimersByTimeAsync(0);
    expect(ctl.get().filter).toBe('MyTickets');
    expect(ctl.get().canSeeOrganization).toBe(false);
    expect(lists().at(-1)!.url.searchParams.get('filter_type')).toBe('my_tickets');
    expect(new URLSearchParams(url()).get('filter')).toBe('MyTickets');
    ctl.stop();
  });

  it.each([
    ['sla_breached=all', { sla_breached: 'any', participant_only: null }, false],
    ['sla_breached=1', { sla_breached: 'any', participant_only: 'true' }, true],
  ])('%s', async (search, sent, opens) => {
    const { ctl } = await started(`filter=Pending&${search}`);
    const q = lists()[0].url.searchParams;
    for (const [k, v] of Object.entries(sent)) expect(q.get(k)).toBe(v);
    expect(ctl.get().advancedOpen).toBe(opens);
    expect(ctl.get().conditions.mySlaBreaches).toBe(opens);
    ctl.stop();
  });

  it.each(['0', '-1', 'x'])('sla_nearing_minutes=%s keeps 60', async (minutes) => {
    const { ctl } = await started(`sla_nearing=any&sla_nearing_minutes=${minutes}`);
    expect(lists()[0].url.searchParams.get('sla_nearing_minutes')).toBe('60');
    ctl.stop();
  });

  it("adopts links from outside but not the screen's own writes", async () => {
    const { ctl, writes } = await started('filter=Recently');
    ctl.chooseFilter('High');
    await vi.advanceTimersByTimeAsync(100);
    const before = lists().length;
    ctl.urlChanged(`?${writes.at(-1)!.search}`);
    await vi.advanceTimersByTimeAsync(0);
    expect(lists()).toHaveLength(before);
    expect(writes.at(-1)!.replace).toBe(false);

    ctl.urlChanged('?filter=AllActive&assigned_agent_id=ag1');
    await vi.advanceTimersByTimeAsync(0);
    expect(ctl.get().filter).toBe('AllActive');
    expect(lists().at(-1)!.url.searchParams.get('assigned_agent_id')).toBe('ag1');
    ctl.stop();
  });
});

describe('search', () => {
  it('searching while on page 3 shows page 1 of the results', async () => {
    handler = (req) => {
      if (req.path === '/api/tickets') return page(rows(10), 40, 3);
      if (req.path === '/api/tickets/search') return page(rows(2, 's'), 12, 1);
      return undefined;
    };
    const { ctl } = await started('filter=Recently&page=3');
    expect(ctl.get().page).toBe(3);
    ctl.setSearchText('print');
    ctl.setSearchText('printer');
    await vi.advanceTimersByTimeAsync(400);
    const searches = net.calls().filter((r) => r.path === '/api/tickets/search');
    expect(searches).toHaveLength(1);
    expect(Object.fromEntries(searches[0].url.searchParams)).toMatchObject({ q: 'printer', page: '1', filter_type: 'recently', limit: '10' });
    expect(ctl.get()).toMatchObject({ page: 1, total: 12, totalPages: 2 });
    expect(ctl.get().rows.map((r) => r.id)).toEqual(['s1', 's2']);
    ctl.stop();
  });
});

describe('opening a ticket', () => {
  it('with three unread lowers the Unread count by three and sends one read mark', async () => {
    handler = (req) => {
      if (req.path === '/api/tickets/counts') return counts({ unread: 5 });
      if (req.path === '/api/tickets') return page([{ id: 'u1', ticket_number: 'T-9', unread_count: 3 }]);
      if (req.method === 'PUT') return { body: { success: true } };
      return undefined;
    };
    const marks: unknown[] = [];
    const listen = (e: Event) => {
      const d = (e as CustomEvent).detail as { type: string };
      if (d.type === 'MARK_AS_READ') marks.push(d);
    };
    window.addEventListener(TICKET_HUB_EVENT, listen);
    const { ctl } = await started();
    expect(ctl.get().counts.Unread).toBe(5);
    ctl.openInTab(ctl.get().rows[0]);
    ctl.openInTab(ctl.get().rows[0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(ctl.get().counts.Unread).toBe(2);
    expect(ctl.get().rows[0].unread_count).toBe(0);
    expect(ctl.get().tabs).toEqual([{ id: 'u1', number: 'T-9', title: '' }]);
    expect(net.calls().filter((r) => r.method === 'PUT' && r.path === '/api/tickets/u1/read')).toHaveLength(1);
    expect(marks).toEqual([{ type: 'MARK_AS_READ', data: { ticket_id: 'u1' }, is_own_message: false }]);
    window.removeEventListener(TICKET_HUB_EVENT, listen);
    ctl.stop();
  });
});

describe('choosing a filter', () => {
  it("keeps the nearing condition, clears the ones the filter replaces, and shows skeleton rows, not the old filter's", async () => {
    handler = (req) => {
      if (req.path !== '/api/tickets') return undefined;
      return req.url.searchParams.get('filter_type') === 'high' ? page(rows(2, 'h')) : page(rows(3));
    };
    const { ctl, url } = await started('filter=Recently&sla_nearing=any&sla_nearing_minutes=30&assigned_agent_id=ag1&system_status=0');
    expect(ctl.get().rows.map((r) => r.id)).toEqual(['t1', 't2', 't3']);
    ctl.chooseFilter('High');
    expect(ctl.get()).toMatchObject({ filter: 'High', loading: true, rows: [] });
    await vi.advanceTimersByTimeAsync(100);
    const q = lists().at(-1)!.url.searchParams;
    expect([q.get('filter_type'), q.get('sla_nearing'), q.get('sla_nearing_minutes'), q.get('assigned_agent_id'), q.get('system_status')]).toEqual([
      'high',
      'any',
      '30',
      null,
      null,
    ]);
    expect(ctl.get().conditions).toMatchObject({ slaNearing: 'any', slaNearingMinutes: 30, assigneeId: '', systemStatus: '' });
    expect(ctl.get().rows.map((r) => r.id)).toEqual(['h1', 'h2']);
    const address = new URLSearchParams(url());
    expect([address.get('sla_nearing'), address.get('assigned_agent_id'), address.get('system_status')]).toEqual([null, null, null]);
    ctl.stop();
  });

  it('shows a page already seen for the new filter at once, dimmed while it reloads', async () => {
    const { ctl } = await started('filter=Recently');
    ctl.chooseFilter('High');
    await vi.advanceTimersByTimeAsync(100);
    ctl.chooseFilter('Recently');
    expect(ctl.get()).toMatchObject({ filter: 'Recently', loading: false, refreshing: true });
    expect(ctl.get().rows).toHaveLength(3);
    ctl.stop();
  });
});

describe('the periodic refresh', () => {
  it('keeps the baseline time it knows, so a change stays visible to later refreshes', async () => {
    let first = '2024-01-01T10:00:00Z';
    handler = (req) => {
      if (req.path === '/api/tickets/counts') return counts({});
      return req.path === '/api/tickets' ? page([{ id: 'a', last_message_at: first }]) : undefined;
    };
    const { ctl } = await started();
    first = '2024-01-02T10:00:00Z';
    await vi.advanceTimersByTimeAsync(15_000 + 1000);
    expect(countCalls()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(15_000 + 1000);
    // The baseline time was known, so the second refresh still sees the change.
    expect(countCalls()).toHaveLength(3);
    ctl.stop();
  });
});
