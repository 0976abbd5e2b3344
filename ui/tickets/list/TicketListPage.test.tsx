import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import { startShortcuts } from '../../shell/actions/shortcuts';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, seedSession, NICK } from '../testing/fakeTenant';
import { Component } from './TicketListPage';

const assignedOpen = {
  id: 't1',
  ticket_number: 'T-1',
  title: 'Printer',
  ticket_status_name: 'Open',
  assigned_agent_id: 'a1',
  assigned_agent_name: 'Ann',
  unread_count: 2,
};

function show(search: string) {
  const router = createMemoryRouter(
    [
      { path: '/:organization_nickname/tickets', Component },
      { path: '/:organization_nickname/tickets/:id', element: <p>ticket page</p> },
    ],
    {
      initialEntries: [`/${NICK}/tickets?${search}`],
    },
  );
  render(<RouterProvider router={router} />);
  return router;
}

// The detail beside the list loads on first open; its module graph is compiled once here, not inside a test's wait.
beforeAll(async () => {
  await import('../detail/TicketDetail');
}, 30_000);

beforeEach(() => {
  window.innerWidth = 1400;
  seedSession();
  fakeTenant((req) => {
    if (req.path === '/api/tickets') return { body: { success: true, data: { items: [assignedOpen], pagination: { page: 1, total: 1, totalPages: 1 } } } };
    if (req.path === '/api/tickets/counts') return { body: { success: true, data: { unread: 4, open: 1 } } };
    // The open ticket itself: an address naming no ticket shows "Ticket not found" instead.
    if (req.path === '/api/tickets/t1') return { body: { success: true, data: assignedOpen } };
    if (req.method === 'PUT') return { body: { success: true } };
    return undefined;
  });
});

afterEach(() => {
  window.innerWidth = 1024;
});

describe('the wide table', () => {
  it.each([
    ['filter=MyTickets', 'In Progress'],
    ['filter=Open', 'Open'],
  ])('an assigned "Open" ticket under %s reads %s', async (search, status) => {
    show(search);
    const row = (await screen.findByRole('button', { name: 'T-1' })).closest('tr')!;
    expect(within(row).getAllByRole('cell')[2]).toHaveProperty('textContent', status);
  });

  it.each(['pointer', 'keyboard'] as const)('opens a ticket in a tab beside the list and clears its unread mark; the tab closes by %s', async (by) => {
    const user = userEvent.setup();
    show('filter=MyTickets');
    const filters = screen.getByRole('navigation', { name: 'Ticket filters' });
    expect(await within(filters).findByRole('button', { name: /Unread\s*4/ })).toBeTruthy();
    await user.click(await screen.findByRole('button', { name: 'T-1' }));
    const tab = screen.getByRole('tab', { name: /T-1/ });
    expect(tab).toHaveProperty('ariaSelected', 'true');
    expect(within(filters).getByRole('button', { name: /Unread\s*2/ })).toBeTruthy();
    // The tab list holds only tabs, so its close button is out of the reading order.
    expect(within(screen.getByRole('tablist')).queryAllByRole('button')).toEqual([]);
    if (by === 'pointer') await user.click(screen.getByTitle('Close T-1'));
    else {
      tab.focus();
      await user.keyboard('{Delete}');
    }
    expect(screen.queryByRole('tab')).toBeNull();
  });

  it('offers every filter with its count in a "Filter {label}" submenu of More options', async () => {
    const user = userEvent.setup();
    const router = show('filter=MyTickets');
    await screen.findByRole('button', { name: 'T-1' });
    await user.click(screen.getByRole('button', { name: 'More options' }));
    const sub = await screen.findByRole('menuitem', { name: 'Filter My Tickets' });
    expect(sub.getAttribute('aria-haspopup')).toBe('menu');
    sub.focus();
    await user.keyboard('{ArrowRight}');
    const submenu = await screen.findByRole('menu', { name: 'Filter My Tickets' });
    await user.click(within(submenu).getByRole('menuitem', { name: 'Unread (4)' }));
    expect(new URLSearchParams(router.state.location.search).get('filter')).toBe('Unread');
  });

  it("credits the preview to the message's author and the ticket to its creator", async () => {
    fakeTenant((req) =>
      req.path === '/api/tickets'
        ? {
            body: {
              success: true,
              data: {
                items: [
                  {
                    ...assignedOpen,
                    created_by_name: 'Noah Adams',
                    last_message_preview: 'On my way',
                    last_message_sender_name: 'Ravi Menon',
                    last_message_at: new Date().toISOString(),
                  },
                ],
                pagination: { total: 1 },
              },
            },
          }
        : undefined,
    );
    show('filter=MyTickets');
    const row = (await screen.findByRole('button', { name: 'T-1' })).closest('tr')!;
    const preview = within(row).getByText(/On my way/);
    expect(preview.textContent).toBe('Ravi Menon: On my way');
    const time = within(row).getByText('Just now');
    expect(time.parentElement!.textContent).not.toContain('Noah Adams');
    expect(within(row).getByText(/by Noah Adams/)).toBeTruthy();
  });

  it('puts an open ticket beside the list with a remembered, keyboard-resizable split and a maximize control', async () => {
    const user = userEvent.setup();
    localStorage.setItem('desk:ticket-list-width', '600');
    show('filter=MyTickets');
    await user.click(await screen.findByRole('button', { name: 'T-1' }));
    const handle = screen.getByRole('separator', { name: 'Resize ticket list' });
    expect(handle.getAttribute('aria-valuenow')).toBe('600');
    expect(screen.getByRole('region', { name: 'Ticket list' }).style.width).toBe('600px');
    handle.focus();
    await user.keyboard('{ArrowLeft}');
    expect(handle.getAttribute('aria-valuenow')).toBe('568');
    expect(localStorage.getItem('desk:ticket-list-width')).toBe('568');

    await user.click(await screen.findByRole('button', { name: 'Maximize' }));
    expect(screen.queryByRole('region', { name: 'Ticket list' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Show list' }));
    expect(screen.getByRole('region', { name: 'Ticket list' })).toBeTruthy();
    localStorage.removeItem('desk:ticket-list-width');
  });

  it('shows the empty state of the filter', async () => {
    fakeTenant((req) => (req.path === '/api/tickets/unread' ? { body: { success: true, data: { items: [], pagination: { total: 0 } } } } : undefined));
    show('filter=Unread');
    expect(await screen.findByRole('heading', { name: 'All caught up!' })).toBeTruthy();
    expect(screen.getByText('No unread tickets.')).toBeTruthy();
  });
});

describe('keys', () => {
  const rows = ['1', '2', '3'].map((n) => ({ ...assignedOpen, id: `t${n}`, ticket_number: `T-${n}`, title: `Ticket ${n}`, unread_count: 0 }));
  let gone: string[] = [];
  let tenant: ReturnType<typeof fakeTenant>;
  let stop: () => void;
  beforeEach(() => {
    gone = [];
    stop = startShortcuts();
    tenant = fakeTenant((req) => {
      if (req.path === '/api/tickets')
        return { body: { success: true, data: { items: rows.filter((r) => !gone.includes(r.id)), pagination: { page: 1, total: 3, totalPages: 1 } } } };
      if (req.path === '/api/ticket-status')
        return {
          body: {
            success: true,
            data: {
              items: [
                { id: 's-open', name: 'Open', system_status: 0 },
                { id: 's-closed', name: 'Done', system_status: 4 },
              ],
            },
          },
        };
      const one = rows.find((r) => req.path === `/api/tickets/${r.id}`);
      if (one) return { body: { success: true, data: one } };
      if (req.method === 'PUT' || req.method === 'POST') return { body: { success: true } };
      return undefined;
    });
  });
  afterEach(() => stop());

  const row = (n: string) => screen.getByRole('button', { name: `T-${n}` }).closest('tr')!;

  it('j, k and the arrows move a visible focus through the rows, not past either end; Enter opens the focused one beside the list', async () => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-3' });
    await user.keyboard('j');
    expect(document.activeElement).toBe(row('1'));
    await user.keyboard('j{ArrowDown}{ArrowDown}');
    expect(document.activeElement).toBe(row('3'));
    await user.keyboard('kk{ArrowUp}{ArrowUp}');
    expect(document.activeElement).toBe(row('1'));
    expect(row('1').className).toContain('focus:outline');
    await user.keyboard('j{Enter}');
    expect(screen.getByRole('tab', { name: /T-2/ })).toHaveProperty('ariaSelected', 'true');
  });

  it.each([
    ['r', 'Type a message...', 'Reply'],
    ['n', 'Add an internal note...', 'Note'],
  ])('%s opens the focused ticket with its composer focused, as %j', async (key, box, kind) => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-2' });
    await user.keyboard(`jj${key}`);
    expect(screen.getByRole('tab', { name: /T-2/ })).toHaveProperty('ariaSelected', 'true');
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('textbox', { name: box })), { timeout: 5000 });
    expect(screen.getByRole('button', { name: kind }).getAttribute('aria-pressed')).toBe('true');
    // Escape leaves the box for the conversation, and again for the row it came from.
    await user.keyboard('{Escape}');
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Conversation' }));
    await user.keyboard('{Escape}');
    expect(document.activeElement).toBe(row('2'));
  });

  it('a assigns the focused ticket to me and the focus stays on its row', async () => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-2' });
    await user.keyboard('jja');
    await waitFor(() => expect(tenant.calls().some((r) => r.method === 'POST' && r.path === '/api/tickets/t2/assign-self')).toBe(true));
    await waitFor(() => expect(tenant.calls().filter((r) => r.path === '/api/tickets').length).toBeGreaterThan(1));
    expect(document.activeElement).toBe(row('2'));
  });

  it('e closes the focused ticket through its Closed status, and the focus goes to the row in its place', async () => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-2' });
    gone = ['t2'];
    await user.keyboard('jje');
    await waitFor(() => expect(screen.queryByRole('button', { name: 'T-2' })).toBeNull());
    expect(
      tenant
        .calls()
        .filter((r) => r.method === 'PUT')
        .map((r) => r.path),
    ).toEqual(['/api/tickets/t2/status/s-closed']);
    expect(document.activeElement).toBe(row('3'));
  });

  it('on a narrow window opens the ticket page, asking it for a note', async () => {
    window.innerWidth = 600;
    const user = userEvent.setup();
    const router = show('filter=AllTickets');
    await screen.findByText('Ticket 1');
    await user.keyboard('jn');
    await screen.findByText('ticket page');
    expect(router.state.location.pathname).toBe(`/${NICK}/tickets/t1`);
    expect(router.state.location.state).toEqual({ compose: 'note' });
  });

  it('leaves the keys to the filter box while typing there, and to other modifiers', async () => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-1' });
    await user.click(screen.getByRole('textbox', { name: 'Filter tickets' }));
    await user.keyboard('jae');
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Filter tickets' }));
    expect(screen.getByRole('textbox', { name: 'Filter tickets' })).toHaveProperty('value', 'jae');
    (document.activeElement as HTMLElement).blur();
    await user.keyboard('{Control>}j{/Control}{Alt>}e{/Alt}');
    expect(document.activeElement).toBe(document.body);
    // A row once focused is not acted on, unseen, from another control.
    await user.keyboard('j');
    screen.getByRole('button', { name: 'New Ticket' }).focus();
    await user.keyboard('ea');
    expect(tenant.calls().some((r) => r.method === 'PUT' || r.method === 'POST')).toBe(false);
  });

  it('gives the focus back to the row when the ticket beside the list closes with the focus in it', async () => {
    const user = userEvent.setup();
    show('filter=AllTickets');
    await screen.findByRole('button', { name: 'T-2' });
    await user.keyboard('jj{Enter}');
    const tab = screen.getByRole('tab', { name: /T-2/ });
    tab.focus();
    await user.keyboard('{Delete}');
    expect(screen.queryByRole('tab')).toBeNull();
    expect(document.activeElement).toBe(row('2'));
  });
});
