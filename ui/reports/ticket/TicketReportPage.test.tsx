import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { TICKET_HUB_EVENT } from '../../tickets/hub/hub';
import { REFRESH_DELAY_MS } from './loader';
import { Component as TicketReportPage } from './TicketReportPage';

const ticket = (n: number, over: Record<string, unknown> = {}) => ({
  id: `t${n}`,
  ticket_number: `AC-${n}`,
  title: `Ticket ${n}`,
  ticket_status_name: 'Open',
  priority: 1,
  assigned_agent_id: 'a1',
  assigned_agent_name: 'Lena',
  created_at: '2026-03-04T10:00:00Z',
  unread_count: 0,
  custom_field_values: [],
  ...over,
});
const page = (items: unknown[], totalPages = 1) => ({ body: { success: true, data: { items, pagination: { totalPages } } } });

let report: (req: FakeRequest) => { status?: number; body?: unknown };
let net: ReturnType<typeof fakeTenant>;

function show(path = `/${NICK}/reports/ticket`) {
  const router = createMemoryRouter(
    [
      { path: '/:organization_nickname/reports/ticket', Component: TicketReportPage },
      { path: '/:organization_nickname/tickets/:id', Component: () => <p>ticket screen</p> },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

beforeEach(() => {
  seedSession();
  report = () => page([ticket(1), ticket(2, { assigned_agent_id: null, assigned_agent_name: null, unread_count: 2 })]);
  net = fakeTenant((req) => {
    if (req.path === '/api/tickets/report') return report(req);
    if (req.path.endsWith('/agent')) return { body: { success: true, data: { items: [{ id: 'a1', name: 'Lena', username: 'lena', email: 'lena@x.test' }] } } };
    if (req.path === '/api/custom-fields/active') return { body: { success: true, data: [] } };
    if (req.path.endsWith('/read')) return { body: { success: true } };
    return undefined;
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const reportCalls = () => net.calls().filter((r) => r.path === '/api/tickets/report');

describe('ticket report screen', () => {
  it('is shown only with the report permission', async () => {
    net = fakeTenant((req) =>
      req.path === '/api/permissions/me'
        ? { body: { success: true, data: { permissions: [{ resource: 'ticket', action: 'read' }], is_owner: false } } }
        : undefined,
    );
    show();
    expect(await screen.findByRole('heading', { name: 'Access Denied' })).toBeTruthy();
    expect(screen.getByText('report:read')).toBeTruthy();
    expect(reportCalls()).toHaveLength(0);
  });

  it('shows the server message, an empty list and no export when the load fails', async () => {
    report = () => ({ status: 500, body: { success: false, message: 'Report store offline' } });
    show();
    expect((await screen.findByRole('alert')).textContent).toContain('Report store offline');
    expect(screen.getByText('No tickets found for the selected filters.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Export All to Excel' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('cannot export an empty tab', async () => {
    show();
    await screen.findByRole('tab', { name: 'All tickets (2)' });
    expect((screen.getByRole('button', { name: 'Export All to Excel' }) as HTMLButtonElement).disabled).toBe(false);
    await userEvent.click(screen.getByRole('tab', { name: 'SLA Breached (0)' }));
    expect(screen.getByText('No pending SLA breaches in the current filter scope.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Export SLA Breached to Excel' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('sends the priority to the server and keeps it in the address', async () => {
    const router = show();
    await screen.findByRole('tab', { name: 'All tickets (2)' });
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Priority' }), 'Urgent');
    await waitFor(() => expect(reportCalls().at(-1)?.url.searchParams.get('priority')).toBe('3'));
    expect(router.state.location.search).toBe('?priority=3');
  });

  it('reloads once, quietly, after a burst of hub events', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    await screen.findByRole('tab', { name: 'All tickets (2)' });
    const before = reportCalls().length;
    report = () => page([ticket(1), ticket(2), ticket(3)]);
    act(() => {
      for (let i = 0; i < 5; i++) window.dispatchEvent(new CustomEvent(TICKET_HUB_EVENT, { detail: { type: 'NEW_TICKET', data: {}, is_own_message: false } }));
    });
    await act(() => vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS));
    expect(await screen.findByRole('tab', { name: 'All tickets (3)' })).toBeTruthy();
    expect(reportCalls().length - before).toBe(1);
  });

  it('opens a ticket by keyboard, marks it read and hands over the way back', async () => {
    const router = show(`/${NICK}/reports/ticket?agent=all&priority=1`);
    await screen.findByRole('tab', { name: 'All tickets (2)' });
    await userEvent.type(screen.getByRole('searchbox', { name: 'Search tickets' }), ' Ticket 2 ');
    const card = within(screen.getByRole('list', { name: 'Tickets' })).getByRole('button', { name: 'AC-2 Ticket 2' });
    card.focus();
    await userEvent.keyboard('{Enter}');
    await screen.findByText('ticket screen');
    expect(net.calls().some((r) => r.method === 'PUT' && r.path === '/api/tickets/t2/read')).toBe(true);
    const q = router.state.location;
    expect(q.pathname).toBe(`/${NICK}/tickets/t2`);
    const params = new URLSearchParams(q.search);
    expect(params.get('status')).toBe('Open');
    expect(params.get('from')).toBe(`/${NICK}/reports/ticket?priority=1&ticketSearch=Ticket+2`);
    expect(sessionStorage.getItem('ticket_report_page')).toBe('1');
  });
});
