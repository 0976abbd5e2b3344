import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { Component as AgentReportPage } from './AgentReportPage';

const agents = [
  { id: 'a1', name: 'Amara Okafor', email: 'amara@x.test', team: 'Support' },
  { id: 'a2', name: 'Zed Quinn', email: 'zed@x.test', team: 'Billing' },
  { id: 'a3', name: 'Lena Park', email: 'lena@x.test', team: 'Support' },
];
const ticket = (n: number, agent: string, status: string, over: Record<string, unknown> = {}) => ({
  id: `t${n}`,
  ticket_number: `tkt-${n}`,
  title: `Ticket ${n}`,
  assigned_agent_id: agent,
  ticket_status_name: status,
  priority: 1,
  created_at: '2026-03-04T10:00:00Z',
  ...over,
});
const tickets = [
  ticket(1, 'a1', 'Open'),
  ticket(2, 'a1', 'Resolved'),
  ticket(3, 'a1', 'In Review', { sla_policy_breached: true }),
  ticket(4, 'a2', 'Closed'),
  ticket(5, 'a2', 'Open'),
  ticket(6, 'a2', 'Open'),
  ticket(7, 'a2', 'Waiting', { priority: 3 }),
  ticket(8, 'a3', 'Closed - Resolved'),
];

let net: ReturnType<typeof fakeTenant>;
let fail: Set<string>;

function show() {
  const router = createMemoryRouter(
    [
      { path: '/:organization_nickname/reports/agents', Component: AgentReportPage },
      { path: '/:organization_nickname/tickets/:id', Component: () => <p>ticket screen</p> },
    ],
    { initialEntries: [`/${NICK}/reports/agents`] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

beforeEach(() => {
  seedSession();
  fail = new Set();
  net = fakeTenant((req: FakeRequest) => {
    if (req.path.endsWith('/agent')) return { body: { success: true, data: { items: agents } } };
    if (req.path === '/api/ticket-status/filter')
      return {
        body: {
          success: true,
          data: {
            items: [
              { id: 's1', name: 'Waiting', order_number: 1 },
              { id: 's2', name: 'In Review', order_number: 2 },
            ],
          },
        },
      };
    if (req.path === '/api/tickets/report') {
      const agent = req.url.searchParams.get('assigned_agent_id') ?? '';
      if (fail.has(agent)) return { status: 500, body: { success: false, message: 'down' } };
      return { body: { success: true, data: { items: tickets.filter((t) => t.assigned_agent_id === agent), pagination: { totalPages: 1 } } } };
    }
    return undefined;
  });
});
afterEach(() => vi.unstubAllGlobals());

const reportCalls = () =>
  net
    .calls()
    .filter((r) => r.path === '/api/tickets/report')
    .map((r) => r.url.searchParams);
const ready = () => waitFor(() => expect(screen.getByRole('button', { name: 'Refresh' }).hasAttribute('disabled')).toBe(false), { timeout: 5000 });
const names = () =>
  within(screen.getByRole('table', { name: 'Agents' }))
    .getAllByRole('row')
    .slice(1)
    .map((r) => within(r).getAllByRole('cell')[0].textContent);
const card = (name: string) => screen.getByRole('group', { name }).textContent;

// Each test drives a whole screen through many steps; a loaded machine needs the room.
describe('agent report screen', { timeout: 20_000 }, () => {
  it('is shown only with the report permission', async () => {
    net = fakeTenant((req) =>
      req.path === '/api/permissions/me'
        ? { body: { success: true, data: { permissions: [{ resource: 'ticket', action: 'read' }], is_owner: false } } }
        : undefined,
    );
    show();
    expect(await screen.findByRole('heading', { name: 'Access Denied' })).toBeTruthy();
  });

  it('counts the team, gives extra statuses their columns, sorts and searches', async () => {
    const user = userEvent.setup();
    fail.add('a3');
    show();
    await ready();
    expect([card('TOTAL AGENTS'), card('TOTAL ASSIGNED'), card('ACTIVE'), card('PENDING'), card('RESOLVED'), card('CLOSED'), card('SLA BREACHED')]).toEqual([
      'TOTAL AGENTS3In team',
      'TOTAL ASSIGNED7All tickets',
      'ACTIVE3Open & in-progress',
      'PENDING6Waiting action',
      'RESOLVED1Completed',
      'CLOSED1Finalized',
      'SLA BREACHED1Needs attention',
    ]);
    const headers = within(screen.getByRole('table', { name: 'Agents' }))
      .getAllByRole('columnheader')
      .map((h) => h.textContent?.replace(/[↓↑↕]/g, ''));
    expect(headers).toEqual(['Agent', 'Assigned', 'Pending', 'Waiting', 'In Review', 'Resolved', 'SLA Breach', 'Resolve %', 'Action']);
    // Most assigned first; the agent whose load failed counts zero.
    expect(names().map((n) => n?.slice(1, 5))).toEqual(['Zed ', 'Amar', 'Lena']);
    await user.click(screen.getByRole('button', { name: /^Agent/ }));
    expect(names().map((n) => n?.slice(1, 5))).toEqual(['Zed ', 'Lena', 'Amar']);
    expect(screen.getByRole('columnheader', { name: /^Agent/ }).getAttribute('aria-sort')).toBe('descending');
    await user.click(screen.getByRole('button', { name: /^Agent/ }));
    expect(names().map((n) => n?.slice(1, 5))).toEqual(['Amar', 'Lena', 'Zed ']);
    expect(screen.getByRole('button', { name: 'View 1 In Review tickets for Amara Okafor' })).toBeTruthy();
    await user.type(screen.getByRole('searchbox', { name: 'Search agents' }), 'billing');
    expect(names().map((n) => n?.slice(1, 5))).toEqual(['Zed ']);
    await user.clear(screen.getByRole('searchbox', { name: 'Search agents' }));
    await user.type(screen.getByRole('searchbox', { name: 'Search agents' }), 'nobody');
    expect(screen.getByText('No agents found for “nobody”.')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Top Resolvers' })).getAllByRole('button')[0].textContent).toContain('Amara Okafor1 resolved');
  });

  it('opens an agent from the overview, refetches it for a new range, and keeps the priority for later queries', async () => {
    const user = userEvent.setup();
    show();
    await ready();
    const before = reportCalls().length;
    await user.click(screen.getByRole('button', { name: 'View Zed Quinn' }));
    expect(screen.getByRole('heading', { name: 'Zed Quinn' })).toBeTruthy();
    expect(reportCalls()).toHaveLength(before);
    expect(screen.getByText('4 tickets shown')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Today' }));
    await waitFor(() => expect(screen.queryByRole('status', { name: 'Loading agent tickets' })).toBeNull(), { timeout: 5000 });
    const last = reportCalls().at(-1)!;
    expect(reportCalls()).toHaveLength(before + 1);
    const today = new Date().toISOString().slice(0, 10);
    expect([last.get('assigned_agent_id'), last.get('created_after'), last.get('created_before')]).toEqual(['a2', `${today}T00:00:00Z`, `${today}T23:59:59Z`]);

    // A ticket search finds numbers in any case; a status card filters and toggles.
    await user.type(screen.getByRole('searchbox', { name: 'Search tickets' }), 'TKT-5');
    expect(screen.getByText('1 ticket shown')).toBeTruthy();
    await user.clear(screen.getByRole('searchbox', { name: 'Search tickets' }));
    await user.click(screen.getByRole('button', { name: /^PENDING/ }));
    expect(screen.getByText('3 tickets shown')).toBeTruthy();
    expect(screen.getAllByText('Pending (not closed)').length).toBeGreaterThan(0);
    await user.click(screen.getByRole('button', { name: /^WAITING/ }));
    expect(screen.getByText('1 ticket shown')).toBeTruthy();
    await user.selectOptions(screen.getByRole('combobox', { name: 'Priority filter' }), 'Low');
    expect(screen.getByText('No tickets found with status “Waiting”.')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Back to overview' }));
    await user.click(screen.getByRole('button', { name: 'Refresh' }));
    await ready();
    expect(
      reportCalls()
        .slice(-3)
        .map((q) => q.get('priority')),
    ).toEqual(['0', '0', '0']);
  });

  it('opens a ticket by keyboard with the way back', async () => {
    const user = userEvent.setup();
    const router = show();
    await ready();
    await user.click(screen.getByRole('button', { name: 'View Amara Okafor' }));
    const row = screen.getByRole('row', { name: 'Open ticket tkt-1' });
    row.focus();
    await user.keyboard('{Enter}');
    expect(await screen.findByText('ticket screen')).toBeTruthy();
    const q = router.state.location.search;
    const params = new URLSearchParams(q);
    expect([params.get('number'), params.get('status'), params.get('from')]).toEqual(['tkt-1', 'Open', `/${NICK}/reports/agents?`]);
  });
});
