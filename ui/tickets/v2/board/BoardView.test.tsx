import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeReply, type FakeRequest } from '../../testing/fakeTenant';
import { resetNotificationCentre } from '../../../shell/notifications/centre';
import { useNotificationCentre } from '../../../shell/notifications/store';
import { BoardView, cardWindow, KANBAN_COLUMNS } from './BoardView';
import type { Ticket } from '../../ticket';

const row = (id: string, status: string, extra: Record<string, unknown> = {}) => ({
  id,
  ticket_number: id.toUpperCase(),
  title: `Ticket ${id}`,
  ticket_status_name: status,
  priority: 1,
  ...extra,
});
const ROWS = [
  row('t1', 'Open', { assigned_agent_name: 'Ann Lee' }),
  row('t2', 'In Progress'),
  // A nested status object counts like a flat name.
  { id: 't3', ticket_number: 'T3', title: 'Nested', ticket_status: { id: 's-closed', name: 'Closed' } },
  // A status that is no column: not on the board.
  row('t4', 'Escalated'),
];
const STATUSES = [
  { id: 's-open', name: 'Open' },
  { id: 's-prog', name: 'In Progress' },
  { id: 's-wait', name: 'Waiting Customer' },
  { id: 's-res', name: 'Resolved' },
  { id: 's-closed', name: 'Closed' },
];

let statusLists: (typeof STATUSES)[];
let onPut: (req: FakeRequest) => FakeReply | Promise<FakeReply>;
let server: ReturnType<typeof fakeTenant>;

function setup() {
  server = fakeTenant((req) => {
    if (req.path === '/api/tickets' && req.method === 'GET')
      return { body: { success: true, data: { items: ROWS, pagination: { page: 1, total: 4, totalPages: 1 } } } };
    if (req.path === '/api/ticket-status') {
      const items = statusLists.length > 1 ? statusLists.shift()! : statusLists[0];
      return { body: { success: true, data: { items, pagination: { total: items.length, total_pages: 1 } } } };
    }
    if (req.method === 'PUT' && req.path.startsWith('/api/tickets/')) return onPut(req);
    return undefined;
  });
}

const handlers = { onOpen: vi.fn(), onOpenFull: vi.fn(), onEdit: vi.fn() };

function show() {
  const router = createMemoryRouter(
    [{ path: '/:organization_nickname/tickets-v2', element: <BoardView filterType="my_tickets" params={{}} reloadKey={0} {...handlers} /> }],
    { initialEntries: [`/${NICK}/tickets-v2`] },
  );
  render(<RouterProvider router={router} />);
}

const named = (name: string, n = '\\d+') => new RegExp(`^${name}\\s*${n} tickets?$`);
const column = (name: string) => screen.getByRole('region', { name: named(name) });
const cardsIn = (name: string) =>
  within(column(name))
    .queryAllByRole('article')
    .map((a) => a.getAttribute('data-card-id'));
const card = (id: string) => document.querySelector<HTMLElement>(`[data-card-id="${id}"]`)!;
const listLoads = () => server.calls().filter((c) => c.path === '/api/tickets');
const puts = () =>
  server
    .calls()
    .filter((c) => c.method === 'PUT')
    .map((c) => c.path);
const announced = () => useNotificationCentre.getState().announcement?.text;
const toasts = () => useNotificationCentre.getState().toasts.map((t) => [t.title, t.type]);

function drag(id: string, to: string) {
  const store = new Map<string, string>();
  const dataTransfer = {
    get types() {
      return [...store.keys()];
    },
    setData: (k: string, v: string) => store.set(k, v),
    getData: (k: string) => store.get(k) ?? '',
    effectAllowed: 'all',
    dropEffect: 'none',
  };
  fireEvent.dragStart(card(id), { dataTransfer });
  fireEvent.dragOver(column(to), { dataTransfer });
  fireEvent.drop(column(to), { dataTransfer });
  fireEvent.dragEnd(card(id), { dataTransfer });
}

beforeEach(() => {
  seedSession();
  resetNotificationCentre();
  statusLists = [STATUSES];
  onPut = (req) => ({
    body: { success: true, data: { ticket_status_id: req.path.split('/').pop(), ticket_status_name: STATUSES.find((s) => req.path.endsWith(s.id))?.name } },
  });
  setup();
});

describe('the board', () => {
  it('loads page 1 of the filter at 500 rows and places each ticket in the column of its status name', async () => {
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    expect(KANBAN_COLUMNS.map((c) => cardsIn(c))).toEqual([['t1'], ['t2'], [], [], [], ['t3']]);
    const q = listLoads()[0].url.searchParams;
    expect([q.get('page'), q.get('limit'), q.get('filter_type')]).toEqual(['1', '500', 'my_tickets']);
    const t1 = within(card('t1'));
    expect(t1.getByText('Ann Lee')).toBeTruthy();
    expect(t1.getByText('Medium')).toBeTruthy();
    await userEvent.click(t1.getByRole('button', { name: 'Open full' }));
    await userEvent.click(t1.getByRole('button', { name: 'Edit ticket T1' }));
    expect(handlers.onOpenFull).toHaveBeenCalledWith(expect.objectContaining({ id: 't1' }));
    expect(handlers.onEdit).toHaveBeenCalledWith(expect.objectContaining({ id: 't1' }));
  });

  it('moves a dropped card at once, then sends the status whose name is the column', async () => {
    let answer!: () => void;
    onPut = () =>
      new Promise((resolve) => (answer = () => resolve({ body: { success: true, data: { ticket_status_id: 's-res', ticket_status_name: 'Resolved' } } })));
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    // A press focuses the card; its element leaves with the drop, and the new one gets the focus back.
    card('t1').focus();
    drag('t1', 'Resolved');
    expect(cardsIn('Resolved')).toEqual(['t1']);
    expect(cardsIn('Open')).toEqual([]);
    await waitFor(() => expect(puts()).toEqual(['/api/tickets/t1/status/s-res']));
    // The focus and the spoken move come a frame after the drop, before the server answers.
    await waitFor(() => expect(document.activeElement).toBe(card('t1')));
    expect(announced()).toBe('Moved T1 to Resolved');
    await act(async () => answer());
    expect(cardsIn('Resolved')).toEqual(['t1']);
    expect(listLoads()).toHaveLength(1);
    expect(document.activeElement).toBe(card('t1'));
  });

  it.each([
    ['the status list, fetched again, has it', [STATUSES, [...STATUSES, { id: 's-rev', name: 'In Review' }]], ['/api/tickets/t1/status/s-rev'], ['t1'], []],
    ['no status has that name', [STATUSES], [], [], [['No status named "In Review" in this organization', 'error']]],
  ])('a drop on "In Review" when the status list lacks it: %s', async (_what, lists, sent, inReview, shown) => {
    statusLists = lists;
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    await waitFor(() => expect(server.calls().filter((c) => c.path === '/api/ticket-status')).toHaveLength(1));
    drag('t1', 'In Review');
    expect(cardsIn('In Review')).toEqual(['t1']);
    await waitFor(() => expect(server.calls().filter((c) => c.path === '/api/ticket-status')).toHaveLength(2));
    await waitFor(() => expect(listLoads()).toHaveLength(sent.length ? 1 : 2));
    await waitFor(() => expect(cardsIn('In Review')).toEqual(inReview));
    expect(puts()).toEqual(sent);
    if (!sent.length) expect(cardsIn('Open')).toEqual(['t1']);
    expect(toasts()).toEqual(shown);
  });

  it.each([
    [
      'refused',
      () => ({ status: 403, body: { success: false, message: 'Your role does not allow update on ticket' } }),
      'Your role does not allow update on ticket',
    ],
    [
      'lost',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'Failed to fetch',
    ],
  ])('reloads the board when the status change is %s, and the card is back', async (_what, failing, message) => {
    onPut = failing;
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    drag('t2', 'Closed');
    expect(cardsIn('Closed')).toEqual(['t2', 't3']);
    await waitFor(() => expect(listLoads()).toHaveLength(2));
    await waitFor(() => expect(cardsIn('In Progress')).toEqual(['t2']));
    expect(cardsIn('Closed')).toEqual(['t3']);
    expect(toasts()).toEqual([[message, 'error']]);
  });

  it('moves a card from the keyboard, keeps the focus on it and speaks each step', async () => {
    const user = userEvent.setup();
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    card('t1').focus();
    await user.keyboard(' ');
    expect(announced()).toMatch(/^Picked up T1 in Open\./);
    await user.keyboard('{ArrowRight}');
    expect(announced()).toBe('In Progress');
    await user.keyboard('{ArrowRight}');
    expect(announced()).toBe('Waiting Customer');
    expect(column('Waiting Customer').className).toMatch(/outline-focus/);
    await user.keyboard('{Enter}');
    expect(cardsIn('Waiting Customer')).toEqual(['t1']);
    expect(document.activeElement).toBe(card('t1'));
    await waitFor(() => expect(puts()).toEqual(['/api/tickets/t1/status/s-wait']));
    expect(announced()).toBe('Moved T1 to Waiting Customer');
    expect(handlers.onOpen).not.toHaveBeenCalled();

    // Escape puts a picked-up card back where it was, sending nothing.
    await user.keyboard(' {ArrowLeft}{Escape}');
    expect(cardsIn('Waiting Customer')).toEqual(['t1']);
    expect(announced()).toBe('Move cancelled. T1 stays in Waiting Customer');
    expect(puts()).toHaveLength(1);
    // Leaving a picked-up card puts it back too.
    await user.keyboard(' {ArrowRight}');
    expect(column('In Review').className).toMatch(/outline-focus/);
    await user.tab();
    expect(column('In Review').className).not.toMatch(/outline-focus/);
    card('t1').focus();
    expect(puts()).toHaveLength(1);
    // Enter on a card that is not picked up opens it.
    await user.keyboard('{Enter}');
    expect(handlers.onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: 't1' }));
  });

  it('keeps the focus on a card the server puts back', async () => {
    const user = userEvent.setup();
    onPut = () => ({ status: 500, body: { success: false, message: 'Broken' } });
    show();
    await screen.findByRole('region', { name: named('Open', '1') });
    card('t1').focus();
    await user.keyboard(' {ArrowRight}{Enter}');
    await waitFor(() => expect(listLoads()).toHaveLength(2));
    await waitFor(() => expect(cardsIn('Open')).toEqual(['t1']));
    expect(document.activeElement).toBe(card('t1'));
  });

  it('draws a long column in part, and scrolls it to a card moved there so the card keeps the focus', async () => {
    const user = userEvent.setup();
    const many = [...Array.from({ length: 40 }, (_, i) => row(`r${i}`, 'Resolved')), row('t1', 'Open')];
    server = fakeTenant((req) => {
      if (req.path === '/api/tickets') return { body: { success: true, data: { items: many } } };
      if (req.path === '/api/ticket-status') return { body: { success: true, data: { items: STATUSES } } };
      return { body: { success: true, data: {} } };
    });
    show();
    await screen.findByRole('region', { name: named('Resolved', '40') });
    const drawn = cardsIn('Resolved').length;
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(40);
    card('t1').focus();
    await user.keyboard(' {ArrowRight}{ArrowRight}{ArrowRight}{ArrowRight}{Enter}');
    // The card lands last, below what the column draws: the column scrolls to it.
    const scroller = column('Resolved').querySelector<HTMLElement>('[data-scroller]')!;
    expect(scroller.scrollTop).toBeGreaterThan(0);
    expect(cardsIn('Resolved')).not.toContain('t1');
    fireEvent.scroll(scroller);
    await waitFor(() => expect(cardsIn('Resolved')).toContain('t1'));
    expect(document.activeElement).toBe(card('t1'));
    expect(card('t1').parentElement!.getAttribute('aria-posinset')).toBe('41');
  });

  it("mounts only the moved card on a drop: the cards around it keep their elements, none joins or leaves at the window's edge", async () => {
    const many = [...Array.from({ length: 20 }, (_, i) => row(`o${i}`, 'Open')), ...Array.from({ length: 20 }, (_, i) => row(`r${i}`, 'Resolved'))];
    server = fakeTenant((req) => {
      if (req.path === '/api/tickets') return { body: { success: true, data: { items: many } } };
      if (req.path === '/api/ticket-status') return { body: { success: true, data: { items: STATUSES } } };
      return { body: { success: true, data: {} } };
    });
    show();
    await screen.findByRole('region', { name: named('Resolved', '20') });
    const articles = () => new Set(document.querySelectorAll('[data-card-id]'));
    const before = articles();
    const moved = card('o0');
    drag('o0', 'Resolved');
    const after = articles();
    expect([...before].filter((el) => !after.has(el))).toEqual([moved]);
    expect([...after].filter((el) => !before.has(el))).toEqual([card('o0')]);
    expect(cardsIn('Resolved')[0]).toBe('o0');
    await waitFor(() => expect(puts()).toEqual(['/api/tickets/o0/status/s-res']));
  });

  it('leaves out hidden tickets and counts only the shown ones', async () => {
    const router = createMemoryRouter(
      [
        {
          path: '/:organization_nickname/tickets-v2',
          element: <BoardView filterType="my_tickets" params={{}} reloadKey={0} hidden={(t) => t.id === 't2'} {...handlers} />,
        },
      ],
      { initialEntries: [`/${NICK}/tickets-v2`] },
    );
    render(<RouterProvider router={router} />);
    await screen.findByRole('region', { name: named('In Progress', '0') });
    expect(cardsIn('In Progress')).toEqual([]);
  });
});

describe('the cards a column draws', () => {
  const ids = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => ({ id: `${prefix}${i}` }) as Ticket);
  const col = ids('c', 40);
  // 136 px a card with its gap; a 1000 px view shows cards 0 to 7, three more are drawn beyond it.
  it.each<[string, Ticket[], number, { first: string; last: string } | null, [number, number]]>([
    ['a fresh window', col, 0, null, [0, 11]],
    ['scrolled down, fresh', col, 136 * 10, null, [7, 21]],
    ['a card above the window left: the same cards, one place up', col.slice(1), 0, { first: 'c0', last: 'c10' }, [0, 10]],
    ['a card joined above the last drawn: the same cards and the new one', [{ id: 'x' } as Ticket, ...col], 0, { first: 'c0', last: 'c10' }, [0, 12]],
    ['scrolled past the drawn cards: drawn afresh', col, 136 * 20, { first: 'c0', last: 'c10' }, [17, 31]],
    ['a window drawn further than the largest overscan: drawn afresh', col, 0, { first: 'c0', last: 'c20' }, [0, 11]],
    ['a short column with a card added last: it is drawn', [...ids('c', 5), { id: 'x' } as Ticket], 0, { first: 'c0', last: 'c4' }, [0, 6]],
  ])('%s', (_what, tickets, top, drawn, range) => {
    expect(cardWindow(tickets, top, 1000, drawn)).toEqual(range);
  });
});
