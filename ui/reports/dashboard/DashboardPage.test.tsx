import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession } from '../../tickets/testing/fakeTenant';
import { vi } from 'vitest';
import { Component as DashboardPage } from './DashboardPage';

const recent = (n: number, over: Record<string, unknown> = {}) => ({
  id: `t${n}`,
  ticket_number: `AC-${100 + n}`,
  title: `Ticket ${n}`,
  status_name: n % 2 ? 'Open' : 'In Progress',
  priority: 'medium',
  created_at: '2025-03-04T10:00:00Z',
  agent_name: n === 1 ? 'Lena' : '',
  ...over,
});

const record = {
  stats: { total: 40, open: 12, pending: 7, closed: 9, agents: 4, contacts: 30, customers: 6 },
  my_work: { assigned_to_me: 5, unread: 2 },
  summary: { my_tickets: 11, today_created: 3, unread_tickets: 8 },
  need_attention: { high_priority: 6, sla_nearing_breach: 1 },
  my_performance: { resolved_today: 4, avg_response_minutes: 125, completion_rate: 130 },
  monthly_stats: [
    { month: 'Feb', count: 0 },
    { month: 'Mar', count: 20 },
  ],
  recent_tickets: Array.from({ length: 17 }, (_, i) => recent(i + 1)),
  decision: {
    scope: 'organization',
    active: 19,
    open: 12,
    unassigned: 3,
    sla_breached: 5,
    response_breached: 2,
    resolution_breached: 4,
    sla_nearing: 1,
    oldest_open: { id: 'old-1', ticket_number: 'AC-7', age_hours: 50 },
    reasons: [{ key: 'unassigned', count: 2, label: 'Unassigned', hint: 'Nobody owns these', filter: 'New' }],
    by_agent: [
      { agent_id: 'a1', agent_name: 'Lena', active: 6, breached: 3 },
      { agent_id: 'a2', agent_name: '', active: 2, breached: 0 },
    ],
    highlights: ['5 of 19 active tickets have breached an SLA.'],
    worst: [{ id: 'w1', ticket_number: 'AC-9', title: '', agent_name: '', over_by_minutes: 1500 }],
  },
};

function renderAt(width = 1280) {
  window.innerWidth = width;
  const router = createMemoryRouter(
    [
      { path: '/:organization_nickname/dashboard', Component: DashboardPage },
      { path: '/:organization_nickname/tickets/:id', Component: () => <p>ticket page</p> },
    ],
    { initialEntries: [`/${NICK}/dashboard`] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

const answer = (data: unknown) => ({ body: { success: true, data } });
const href = (name: string | RegExp) => screen.getByRole('link', { name }).getAttribute('href');

beforeEach(() => seedSession());
afterEach(() => {
  vi.unstubAllGlobals();
  window.innerWidth = 1024;
});

describe('dashboard, wide', () => {
  it('makes one call and links every decision figure into the matching ticket list', async () => {
    const tenant = fakeTenant((req) => (req.path === '/api/dashboard' ? answer(record) : undefined));
    renderAt();
    // The first render of the whole dashboard takes more than the default second on a busy machine.
    await screen.findByRole('heading', { name: 'Decision report' }, { timeout: 5000 });
    expect(tenant.calls().map((r) => `${r.path}?${r.url.searchParams}`)).toEqual(['/api/dashboard?organization_id=org-1']);
    expect(screen.getByText('Whole organization')).toBeTruthy();
    const decision = screen.getByRole('region', { name: 'Decision report' });
    const link = (name: RegExp) => within(decision).getByRole('link', { name }).getAttribute('href');
    expect(link(/^Active 19/)).toBe('/acme/tickets?filter=AllActive');
    expect(link(/^Open 12/)).toBe('/acme/tickets?filter=Open');
    expect(link(/^Unassigned 3/)).toBe('/acme/tickets?filter=New');
    expect(link(/^SLA breached 5 2 response · 4 resolution/)).toBe('/acme/tickets?filter=AllActive&sla_breached=all');
    expect(href('1 breaching within the hour')).toBe('/acme/tickets?filter=AllActive&sla_nearing=any');
    expect(href('Oldest: AC-7 · 2 days')).toBe('/acme/tickets/old-1');
    expect(link(/^2 Unassigned/)).toBe('/acme/tickets?filter=New&sla_breached=all');
    expect(link(/AC-9 Untitled Unassigned · 1d over/)).toBe('/acme/tickets/w1');
    expect(within(decision).getByText('3 breached · 6 active')).toBeTruthy();
    expect(within(decision).getByText('Unnamed agent')).toBeTruthy();
    expect(within(decision).getByText('2 active')).toBeTruthy();
    const overview = screen.getByRole('region', { name: 'Organization Overview' });
    expect(within(overview).getByRole('link', { name: 'Total 40' }).getAttribute('href')).toBe('/acme/tickets?filter=Recently');
    expect(within(overview).getByRole('link', { name: 'Customers 6' }).getAttribute('href')).toBe('/acme/organizations');
    expect(screen.getByText('Assigned: 5')).toBeTruthy();
    expect(screen.getByText('SLA: 1')).toBeTruthy();
  });

  it('shows performance with a capped bar, the monthly chart and the ring with text alternatives', async () => {
    fakeTenant((req) => (req.path === '/api/dashboard' ? answer(record) : undefined));
    renderAt();
    const perf = await screen.findByRole('region', { name: 'My Performance' });
    expect(within(perf).getByText('2h 5m')).toBeTruthy();
    expect(within(perf).getByText('130%')).toBeTruthy();
    expect(within(perf).getByRole('progressbar', { name: 'Completion progress' }).getAttribute('aria-valuenow')).toBe('100');
    const bars = screen.getAllByTestId('month-bar');
    expect(bars.map((b) => b.getAttribute('height'))).toEqual(['4', '120']);
    expect(screen.getByRole('img', { name: 'Tickets per month: Feb: 0, Mar: 20' })).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Status of 17 recent tickets: Open: 53%, In Progress: 47%' })).toBeTruthy();
  });

  it('searches, filters and pages the recent tickets, and opens a row with Enter', async () => {
    fakeTenant((req) => (req.path === '/api/dashboard' ? answer(record) : undefined));
    const router = renderAt();
    const section = await screen.findByRole('region', { name: 'Recent Tickets' });
    expect(within(section).getByText('17 tickets found')).toBeTruthy();
    expect(within(section).getByText('1–8 of 17')).toBeTruthy();
    await userEvent.click(within(section).getByRole('button', { name: 'Page 2' }));
    expect(within(section).getByText('9–16 of 17')).toBeTruthy();
    // A change of filter returns to the first page.
    await userEvent.selectOptions(within(section).getByRole('combobox', { name: 'Status' }), 'progress');
    expect(within(section).getByText('8 tickets found')).toBeTruthy();
    expect(within(section).queryByText(/of 8$/)).toBeNull();
    const rows = within(within(section).getByRole('table')).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(8);
    await userEvent.type(within(section).getByRole('searchbox', { name: 'Search tickets' }), 'zzz');
    expect(within(section).getByText('No tickets match the current filters.')).toBeTruthy();
    await userEvent.clear(within(section).getByRole('searchbox', { name: 'Search tickets' }));
    const first = within(within(section).getByRole('table')).getAllByRole('row')[1];
    first.focus();
    fireEvent.keyDown(first, { key: 'Enter' });
    expect(router.state.location.pathname).toBe('/acme/tickets/t2');
  });

  it('shows the server message and retries, and never fails on a partial record', async () => {
    let calls = 0;
    fakeTenant((req) => {
      if (req.path !== '/api/dashboard') return undefined;
      calls += 1;
      return calls === 1 ? { status: 500, body: { success: false, message: 'Database asleep' } } : answer({ stats: { total: 2 } });
    });
    renderAt();
    expect((await screen.findByRole('alert')).textContent).toContain('Database asleep');
    await userEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByRole('link', { name: 'Total 2' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Open 0' })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Decision report' })).toBeNull();
    expect(screen.getAllByText('No data')).toHaveLength(2);
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.getByText('0 tickets found')).toBeTruthy();
  });

  it('falls back to the fixed text when a failure carries no message', async () => {
    fakeTenant((req) => (req.path === '/api/dashboard' ? { status: 502, body: {} } : undefined));
    renderAt();
    expect((await screen.findByRole('alert')).textContent).toContain('Failed to load dashboard');
  });
});

describe('dashboard, compact', () => {
  it('lists the organizations with the current one checked, and shows the decision summary and status shares', async () => {
    fakeTenant((req) => {
      if (req.path === '/api/dashboard') return answer({ ...record, decision: { ...record.decision, scope: 'mine' } });
      if (req.path.startsWith('/api/organization/app/'))
        return {
          body: {
            data: [
              { id: 'org-1', name: 'Acme', nick_name: NICK, server_url: 'http://127.0.0.1:4801' },
              { id: 'org-2', name: 'Beta', nick_name: 'beta', server_url: 'http://127.0.0.1:4802' },
            ],
          },
        };
      return undefined;
    });
    renderAt(500);
    const decision = await screen.findByRole('region', { name: 'Decision report · my tickets' });
    expect(within(decision).getByRole('link', { name: 'SLA breached 5' }).getAttribute('href')).toBe('/acme/tickets?filter=Pending&sla_breached=any');
    expect(within(decision).getByText('2 · Unassigned')).toBeTruthy();
    const byStatus = screen.getByRole('region', { name: 'By Status' });
    expect(within(byStatus).getByRole('progressbar', { name: 'Open' }).getAttribute('aria-valuenow')).toBe('43');
    expect(screen.getByText('Last 2 months')).toBeTruthy();
    const trigger = screen.getByRole('button', { name: 'Organization: Acme' });
    expect(trigger.textContent).toContain('acme · Organization');
    await userEvent.click(trigger);
    const menu = await screen.findByRole('menu', { name: 'Organizations' });
    const items = within(menu).getAllByRole('menuitem');
    expect(items.map((i) => i.textContent)).toEqual(['Acmeacme', 'Betabeta', 'Add Organization']);
    expect(within(items[0]).getByLabelText('Current organization')).toBeTruthy();
    expect(within(items[1]).queryByLabelText('Current organization')).toBeNull();
  });
});
