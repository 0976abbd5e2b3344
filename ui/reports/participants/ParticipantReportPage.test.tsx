import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { Component as ParticipantReportPage } from './ParticipantReportPage';

const row = (n: number, over: Record<string, unknown> = {}) => ({
  ticket_number: `AC-${n}`,
  ticket_title: `Ticket ${n}`,
  system_status: 1,
  ticket_status: 'Open',
  user_id: 'u1',
  user_name: 'Lena Park',
  user_email: 'lena@x.test',
  type: 2,
  type_name: 'Agent',
  joined_at: '2026-03-04T10:00:00Z',
  last_read_at: null,
  ...over,
});
const record = (over: Record<string, unknown> = {}) => ({
  total: 2,
  active: 1,
  agent_count: 1,
  requester_count: 1,
  ticket_total: 2,
  total_pages: 1,
  ticket_rows: [
    row(1),
    row(2, { user_id: 'c1', user_name: 'Omar Reyes', user_email: 'omar@x.test', type: 0, type_name: 'Requester', system_status: 4, ticket_status: 'Closed' }),
  ],
  user_history: [
    {
      user_id: 'u1',
      user_name: 'Lena Park',
      user_email: 'lena@x.test',
      type: 2,
      type_name: 'Agent',
      open_count: 0,
      pending_count: 2,
      closed_count: 1,
      ticket_count: 3,
    },
    {
      user_id: 'c1',
      user_name: 'Omar Reyes',
      user_email: 'omar@x.test',
      type: 0,
      type_name: 'Requester',
      open_count: 1,
      pending_count: 0,
      closed_count: 0,
      ticket_count: 1,
    },
  ],
  breakdown: [
    { ticket_number: 'AC-1', ticket_title: 'Ticket 1', agent_count: 1, requester_count: 2, total_count: 3 },
    { ticket_number: 'AC-9', ticket_title: '', agent_count: 0, requester_count: 0, total_count: 0 },
  ],
  ...over,
});

let answer: (req: FakeRequest) => { status?: number; body?: unknown };
let net: ReturnType<typeof fakeTenant>;

function show() {
  const router = createMemoryRouter([{ path: '/:organization_nickname/reports/participants', Component: ParticipantReportPage }], {
    initialEntries: [`/${NICK}/reports/participants`],
  });
  render(<RouterProvider router={router} />);
}

beforeEach(() => {
  seedSession();
  answer = () => ({ body: { success: true, data: record() } });
  net = fakeTenant((req) => (req.path === '/api/insights/participants' ? answer(req) : undefined));
});
afterEach(() => vi.unstubAllGlobals());

const asked = () =>
  net
    .calls()
    .filter((r) => r.path === '/api/insights/participants')
    .map((r) => {
      const q = new URLSearchParams(r.url.search);
      q.delete('organization_id');
      return q.toString();
    });
const loaded = () => screen.findByRole('button', { name: 'Refresh' }, { timeout: 5000 });

// Each test drives a whole screen through many steps; a loaded machine needs the room.
describe('participants report screen', { timeout: 20_000 }, () => {
  it('is shown only with the report permission', async () => {
    net = fakeTenant((req) =>
      req.path === '/api/permissions/me'
        ? { body: { success: true, data: { permissions: [{ resource: 'ticket', action: 'read' }], is_owner: false } } }
        : undefined,
    );
    show();
    expect(await screen.findByRole('heading', { name: 'Access Denied' })).toBeTruthy();
    expect(asked()).toHaveLength(0);
  });

  it('asks with the range, takes typed dates only on Apply, and a preset over a half-typed range', async () => {
    const user = userEvent.setup();
    show();
    await loaded();
    expect(screen.getByRole('group', { name: 'Total' }).textContent).toContain('2');
    await user.type(screen.getByLabelText('From date'), '2026-01-01');
    expect(screen.getByText('Custom range: 2026-01-01 → …')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Apply' })).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Last 7 days' }));
    await loaded();
    await user.type(screen.getByLabelText('From date'), '2026-01-01');
    await user.type(screen.getByLabelText('To date'), '2026-01-31');
    expect(asked()).toEqual(['range=30d&page=1&limit=20', 'range=7d&page=1&limit=20']);
    await user.click(screen.getByRole('button', { name: 'Apply' }));
    await loaded();
    await user.selectOptions(screen.getByLabelText('Type'), 'Requesters');
    await loaded();
    expect(asked().slice(2)).toEqual(['from=2026-01-01&to=2026-01-31&page=1&limit=20', 'from=2026-01-01&to=2026-01-31&type=0&page=1&limit=20']);
    await user.click(screen.getByRole('button', { name: 'Reset' }));
    await loaded();
    expect(asked().at(-1)).toBe('range=30d&page=1&limit=20');
    expect((screen.getByLabelText('Type') as HTMLSelectElement).value).toBe('all');
  });

  it('shows five page buttons of nine and reaches the rest with Next', async () => {
    const user = userEvent.setup();
    answer = (req) => ({
      body: { success: true, data: record({ total_pages: 9, ticket_total: 170, ticket_rows: [row(Number(req.url.searchParams.get('page')))] }) },
    });
    show();
    await loaded();
    const pages = screen.getByRole('navigation', { name: 'Participant pages' });
    expect(
      within(pages)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['Previous', '1', '2', '3', '4', '5', 'Next']);
    await user.click(within(pages).getByRole('button', { name: '5' }));
    await loaded();
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await loaded();
    expect(asked().map((q) => new URLSearchParams(q).get('page'))).toEqual(['1', '5', '6']);
    expect(screen.getByText('AC-6')).toBeTruthy();
    expect(screen.getByText('Showing 101–120 of 170')).toBeTruthy();
  });

  it('keeps the last record under the error of a failed reload', async () => {
    const user = userEvent.setup();
    show();
    await loaded();
    answer = () => ({ status: 503, body: { success: false, message: 'down' } });
    await user.click(screen.getByRole('button', { name: 'Refresh' }));
    expect((await screen.findByRole('alert')).textContent).toBe('HTTP 503');
    expect(screen.getByText('AC-1')).toBeTruthy();
  });

  it('filters by participant and state in the page, and shows the breakdown shares', async () => {
    const user = userEvent.setup();
    show();
    await loaded();
    await user.click(screen.getByRole('tab', { name: 'Per Participant' }));
    const chips = screen.getByRole('group', { name: 'Participant status' });
    expect(
      within(chips)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['All', 'Open (1)', 'Pending (2)', 'Closed (1)']);
    const names = () =>
      screen
        .getAllByRole('row')
        .slice(1)
        .map((r) => within(r).getAllByRole('cell')[1].textContent);
    for (const [chip, want] of [
      ['Open (1)', ['OMOmar Reyes']],
      ['Pending (2)', ['LELena Park']],
      ['Closed (1)', ['LELena Park']],
    ] as const) {
      await user.click(within(chips).getByRole('button', { name: chip }));
      expect(names(), chip).toEqual(want);
    }
    expect(screen.getByText('Showing 1 of 2 participants with Closed')).toBeTruthy();

    // The picker by keyboard: the second suggestion after "All participants".
    await user.click(screen.getByRole('button', { name: 'All' }));
    const picker = screen.getByRole('combobox', { name: 'Participant' });
    await user.click(picker);
    expect(
      within(screen.getByRole('listbox', { name: 'Participants' }))
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['ALLAll participants', 'LELena Parklena@x.testAgent', 'OMOmar Reyesomar@x.testRequester']);
    await user.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(names()).toEqual(['OMOmar Reyes']);
    await user.click(screen.getByRole('tab', { name: 'Ticket-wise' }));
    expect(screen.getAllByRole('row')).toHaveLength(2);
    await user.click(screen.getByRole('button', { name: 'Clear participant' }));
    await user.type(screen.getByRole('combobox', { name: 'Participant' }), 'zz');
    expect(screen.getByText('No participants found for “zz”')).toBeTruthy();

    await user.click(screen.getByRole('tab', { name: 'Breakdown' }));
    expect(screen.getByText('33% agent')).toBeTruthy();
    expect(screen.getByText('0% agent')).toBeTruthy();
    await waitFor(() => expect(asked()).toHaveLength(1));
  });
});
