import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { Component as InsightsPage } from './InsightsPage';

const ok = (data: unknown) => ({ body: { success: true, data } });

const tickets = {
  total: 5,
  open: 2,
  closed: 1,
  pending: 2,
  trend: [
    { date: 'Mar 4', iso_date: '2025-03-04', open: 1, closed: 0, pending: 1 },
    { date: 'Mar 5', iso_date: '2025-03-05', open: 1, closed: 1, pending: 1 },
  ],
  tickets: [{ id: 't1', ticket_number: 'AC-1', title: 'Printer', status_name: 'Open', priority: 'high', created_at: '2025-03-05T10:00:00Z' }],
};
const day = {
  date: '2025-03-05',
  tickets: [
    { id: 't9', ticket_number: 'AC-9', title: 'Day one', status_name: 'Closed' },
    { id: 't8', status_name: 'Resolved' },
  ],
};

function standard(req: FakeRequest) {
  switch (req.path) {
    case '/api/insights/tickets':
    case '/api/insights/tickets/range':
      return ok(tickets);
    case '/api/insights/tickets/day':
      return ok(day);
    case '/api/insights/agents':
      return ok({ agents: [] });
    case '/api/insights/participants':
      return ok({});
    case '/api/insights/sla':
      return ok({});
    default:
      return req.path.endsWith('/duty') ? ok([]) : undefined;
  }
}

function renderPage() {
  const router = createMemoryRouter([{ path: '/:organization_nickname/insights', Component: InsightsPage }], { initialEntries: [`/${NICK}/insights`] });
  render(<RouterProvider router={router} />);
}

const insightCalls = (t: ReturnType<typeof fakeTenant>) =>
  t
    .calls()
    .filter((r) => r.path.startsWith('/api/insights/') || r.path.endsWith('/duty'))
    .map((r) => {
      const q = new URLSearchParams(r.url.searchParams);
      q.delete('organization_id');
      return `${r.path.replace(/^\/api\/organizations\/[^/]+/, '')}?${q}`;
    })
    .sort();

beforeEach(() => seedSession());
afterEach(() => vi.unstubAllGlobals());

describe('insights screen', () => {
  it('loads the four records and the duty totals of the last 30 days, and links the cards to the ticket list', async () => {
    const tenant = fakeTenant(standard);
    renderPage();
    expect(await screen.findByText('Loading insights…')).toBeTruthy();
    await screen.findByText('Ticket Overview');
    expect(insightCalls(tenant)).toEqual([
      '/api/insights/agents?range=30d',
      '/api/insights/participants?range=30d',
      '/api/insights/sla?range=30d',
      '/api/insights/tickets?range=30d',
      '/duty?range=30d',
    ]);
    const link = (name: RegExp) => screen.getByRole('link', { name }).getAttribute('href');
    expect(link(/^Total Tickets 5/)).toBe('/acme/tickets?filter=AllTickets');
    expect(link(/^Open 2/)).toBe('/acme/tickets?filter=AllTickets&system_status=0%2C1%2C2');
    expect(link(/^Closed 1/)).toBe('/acme/tickets?filter=AllTickets&system_status=4');
    expect(link(/^Resolved 2/)).toBe('/acme/tickets?filter=AllTickets&system_status=3');
    expect(screen.getByRole('img', { name: 'Status distribution: Open 2 (40%), Closed 1 (20%), Resolved 2 (40%)' })).toBeTruthy();
  });

  it('opens a day from the trend by keyboard and counts its tickets from the list', async () => {
    const tenant = fakeTenant(standard);
    renderPage();
    const dayButton = await screen.findByRole('button', { name: /^Mar 5: 1 open, 1 closed, 1 resolved/ });
    fireEvent.keyDown(dayButton, { key: 'Enter' });
    await screen.findByText('Selected Day Summary');
    expect(screen.getByText(/^Selected day · /)).toBeTruthy();
    expect(screen.getByRole('link', { name: /^Total Tickets 2/ })).toBeTruthy();
    expect(screen.getByRole('link', { name: /^Closed 1/ })).toBeTruthy();
    expect(screen.getByRole('link', { name: /^Resolved 1/ })).toBeTruthy();
    expect(insightCalls(tenant)).toContain('/api/insights/tickets/day?date=2025-03-05');
    expect(insightCalls(tenant)).toContain('/api/insights/agents?range=30d&from=2025-03-05&to=2025-03-05');
    expect(insightCalls(tenant)).toContain('/duty?from=2025-03-05&to=2025-03-05');
  });

  it('asks participants and SLA for 30 days while tickets and agents take the custom window', async () => {
    const tenant = fakeTenant(standard);
    const user = userEvent.setup();
    renderPage();
    await screen.findByText('Ticket Overview');
    await user.click(screen.getByRole('button', { name: /^Period: / }));
    await user.click(await screen.findByRole('menuitem', { name: 'Custom range' }));
    await screen.findByText("Click a day in the trend chart to open that day's overview.");
    const from = screen.getByLabelText('From') as HTMLInputElement;
    const to = (screen.getByLabelText('To') as HTMLInputElement).value;
    await screen.findByText('Ticket Overview');
    const calls = insightCalls(tenant);
    expect(calls).toContain(`/api/insights/tickets/range?from=${from.value}&to=${to}`);
    expect(calls).toContain(`/api/insights/agents?range=30d&from=${from.value}&to=${to}`);
    expect(calls.filter((c) => c.startsWith('/api/insights/participants') || c.startsWith('/api/insights/sla')).every((c) => c.endsWith('?range=30d'))).toBe(
      true,
    );
  });

  it('replaces the content with one message when any of the four requests fails', async () => {
    fakeTenant((req) => (req.path === '/api/insights/sla' ? { status: 500, body: 'not json' } : standard(req)));
    renderPage();
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to load insights');
    expect(screen.queryByText('Ticket Overview')).toBeNull();
  });

  it('shows "—" for every on-duty figure when the duty totals fail', async () => {
    fakeTenant((req) => {
      if (req.path.endsWith('/duty')) return { status: 500, body: {} };
      if (req.path === '/api/insights/agents') return ok({ agents: [{ agent_id: 'a', name: 'Ann Lee', rank: 1, assigned: 2, resolved: 1, score: 85.4 }] });
      return standard(req);
    });
    const user = userEvent.setup();
    renderPage();
    await screen.findByText('Ticket Overview');
    await user.click(screen.getByRole('tab', { name: 'Agents' }));
    const table = await screen.findByRole('table');
    const row = within(table).getAllByRole('row')[1];
    expect(within(row).getByRole('button', { name: /^On duty —, Ann Lee/ }).textContent).toBe('—');
    expect(within(row).getByText('85')).toBeTruthy();
    expect(within(row).getByRole('link', { name: 'Ann Lee' }).getAttribute('href')).toBe('/acme/tickets?filter=AllActive&assigned_agent_id=a');
  });
});
