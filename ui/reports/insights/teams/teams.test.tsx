import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import type { ReactNode } from 'react';
import { fakeTenant, NICK, seedSession } from '../../../tickets/testing/fakeTenant';
import type { TenantAnswer } from '../../../session';
import { deferred } from '../../../session/testSupport';
import type { Team } from '../../../team/teams/team';
import { readAgentInsight } from '../record';
import { DutyDialog } from './DutyDialog';
import { createTeamFigures, TEAM_FAILED } from './teamFigures';
import { OnDutyNow, settleSelection, TeamsTab } from './TeamsTab';
import { dutyNow, memberRows, periodSpan, presenceOf, readAvailability, teamCards } from './teamView';

const team = (over: Partial<Team> = {}): Team => ({
  id: 't1',
  name: 'Support',
  member_count: 2,
  members: [
    { id: 'a', name: 'Ann Lee' },
    { id: 'b', name: '', email: 'bo@x.test' },
  ],
  ...over,
});

const answer = (body: Record<string, unknown>, ok = true): TenantAnswer => ({ ok, status: ok ? 200 : 400, body, success: ok && body.success !== false });

describe('team rows and cards', () => {
  const agents = readAgentInsight({
    agents: [
      {
        agent_id: 'a',
        name: 'Ann',
        assigned: 4,
        resolved: 2,
        open: 2,
        breached_now: 1,
        score: 70,
        first_response_hours: 0,
        resolution_hours: 10,
        response_compliance: 80,
      },
    ],
  }).agents;

  it('gives a member without an insight entry zeros and no data, and sorts it after members with work', () => {
    const rows = memberRows(team(), agents);
    expect(rows.map((r) => r.id)).toEqual(['a', 'b']);
    expect(rows[1]).toMatchObject({
      name: 'bo@x.test',
      assigned: 0,
      score: 0,
      response_compliance: -1,
      resolution_compliance: -1,
      first_response_hours: undefined,
    });
    expect(rows[0]).toMatchObject({ name: 'Ann Lee', assigned: 4, response_compliance: 80, resolution_compliance: -1 });
  });

  it('sorts by work, then score, resolved and name', () => {
    const many = readAgentInsight({
      agents: [
        { agent_id: 'x', assigned: 1, score: 50, resolved: 1 },
        { agent_id: 'y', assigned: 1, score: 50, resolved: 3 },
        { agent_id: 'z', assigned: 2, score: 90 },
      ],
    }).agents;
    const t = team({ members: ['w', 'x', 'y', 'z', 'v'].map((id) => ({ id, name: id.toUpperCase() })) });
    expect(memberRows(t, many).map((r) => r.id)).toEqual(['z', 'y', 'x', 'v', 'w']);
  });

  it('fills the nine cards; a zero time adds nothing to its average, and unknown duty reads "—"', () => {
    const rows = memberRows(team(), agents);
    const availability = readAvailability([
      { agent_id: 'a', available: true, online: true },
      { agent_id: 'b', available: true, online: false },
      { agent_id: 'other', available: true, online: true },
    ]);
    const cards = teamCards(team(), rows, availability, [
      { agent_id: 'a', on_duty_seconds: 3600 },
      { agent_id: 'b', on_duty_seconds: 120 },
      { agent_id: 'other', on_duty_seconds: 9999 },
    ]);
    expect(Object.fromEntries(cards.map((c) => [c.label, c.value]))).toEqual({
      Agents: '2',
      Assigned: '4',
      Resolved: '2',
      Open: '2',
      'Avg 1st response': '—',
      'Avg resolution': '10.0h',
      'Over SLA now': '1',
      'Time on duty': '1h 2m',
      'Checked in now': '1',
    });
    expect(cards.find((c) => c.label === 'Over SLA now')?.tone).toBe('red');
    expect(teamCards(team(), rows, [], null).find((c) => c.label === 'Time on duty')?.value).toBe('—');
  });

  it.each([
    [{ available: true, online: true }, 'Checked in', 'green', 'Gets new WhatsApp tickets'],
    [{ available: true, online: false }, 'Checked in · offline', 'amber', 'Checked in, but Tavrix is not open'],
    [{ available: false, online: true }, 'Away · online', 'grey', 'Not checked in'],
    [{ available: false, online: false }, 'Away', 'grey', 'Not checked in'],
    [undefined, '—', 'light', ''],
  ])('presence of %j reads %s', (entry, label, color, hover) => {
    expect(presenceOf(entry ? { agent_id: 'a', name: '', email: '', ...entry } : undefined)).toEqual({ label, color, hover });
  });

  it('keeps the selection on a team of the list', () => {
    const list = [team({ id: 'x' }), team({ id: 'y' })];
    expect(settleSelection(list, 'y')).toBe('y');
    expect(settleSelection(list, 'gone')).toBe('x');
    expect(settleSelection(list, '')).toBe('x');
    expect(settleSelection([], 'x')).toBe('');
  });

  it('shows the end with its date across midnight, and no end while still open', () => {
    const start = new Date(2025, 2, 4, 23, 30);
    const end = new Date(2025, 2, 5, 0, 30);
    const month = start.toLocaleDateString(undefined, { month: 'short' });
    expect(periodSpan({ id: '1', started_at: start.toISOString(), ended_at: end.toISOString(), seconds: 3600, end_reason: 'manual' })).toEqual({
      start: `4 ${month} 23:30`,
      end: `5 ${month} 00:30`,
    });
    const sameDay = new Date(2025, 2, 4, 23, 59);
    expect(periodSpan({ id: '2', started_at: start.toISOString(), ended_at: sameDay.toISOString(), seconds: 1740, end_reason: 'idle' }).end).toBe('23:59');
    expect(periodSpan({ id: '3', started_at: start.toISOString(), ended_at: '', seconds: 60, end_reason: '' }).end).toBeNull();
  });
});

describe('team figures', () => {
  it('uses only the latest request: a slow answer for the team chosen before never replaces the current one', async () => {
    const first = deferred<TenantAnswer>();
    const second = deferred<TenantAnswer>();
    const fetchTeam = vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const figures = createTeamFigures(fetchTeam);
    const a = figures.load('t1', { range: '30d' });
    const b = figures.load('t2', { range: '30d' });
    second.resolve(answer({ success: true, data: { agents: [{ agent_id: 'new' }] } }));
    await b;
    first.resolve(answer({ success: true, data: { agents: [{ agent_id: 'old' }] } }));
    await a;
    expect(figures.getSnapshot()).toMatchObject({ loading: false, error: '', insight: { agents: [{ agent_id: 'new' }] } });
  });

  it.each([
    [
      'a refusal with its message',
      () => Promise.resolve(answer({ success: false, message: 'Team not found in this organization' }, false)),
      'Team not found in this organization',
    ],
    ['a refusal without one', () => Promise.resolve(answer({ success: false }, false)), TEAM_FAILED],
    ['a thrown error', () => Promise.reject(new Error('offline')), TEAM_FAILED],
  ])('%s becomes the error', async (_, reply, text) => {
    const figures = createTeamFigures(reply);
    await figures.load('t1', { range: '7d' });
    expect(figures.getSnapshot()).toMatchObject({ loading: false, error: text, insight: null });
  });

  it('clears everything without a team and makes no request', async () => {
    const fetchTeam = vi.fn();
    const figures = createTeamFigures(fetchTeam);
    await figures.load('', { range: '7d' });
    expect(fetchTeam).not.toHaveBeenCalled();
    expect(figures.getSnapshot()).toEqual({ insight: null, loading: false, error: '' });
  });
});

function renderIn(ui: ReactNode) {
  const router = createMemoryRouter([{ path: '/:organization_nickname/insights', element: ui }], { initialEntries: [`/${NICK}/insights`] });
  return render(<RouterProvider router={router} />);
}

describe('on duty now', () => {
  it('lists who is checked in with the application open, and names those who closed it', () => {
    const list = readAvailability([
      { agent_id: 'a', name: 'Ann', available: true, online: true },
      { agent_id: 'b', name: '', email: 'bo@x.test', available: true, online: false },
      { agent_id: 'c', name: 'Cy', available: false, online: true },
    ]);
    expect(dutyNow(list)).toEqual({ onDuty: ['Ann'], closed: ['bo@x.test'] });
    render(<OnDutyNow list={list.slice(1)} />);
    expect(screen.getByText('Nobody is on duty right now: owners get new tickets.')).toBeTruthy();
    expect(screen.getByText('Checked in but Tavrix closed: bo@x.test')).toBeTruthy();
  });
});

describe('teams tab and duty dialog', () => {
  beforeEach(() => seedSession());
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('asks for availability on entry and every 30 seconds, keeping the list when a request fails', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let fail = false;
    const tenant = fakeTenant((req) => {
      if (req.path.endsWith('/agent-availability'))
        return fail ? { status: 500, body: {} } : { body: { success: true, data: [{ agent_id: 'a', name: 'Ann', available: true, online: true }] } };
      if (req.path.endsWith('/team')) return { body: { success: true, data: { items: [] } } };
      return undefined;
    });
    const figures = { insight: null, loading: false, error: '' };
    renderIn(
      <TeamsTab
        nick={NICK}
        teams={[]}
        onTeamsChange={() => {}}
        selectedId=""
        onSelectedIdChange={() => {}}
        figures={figures}
        duty={null}
        onOpenDuty={() => {}}
      />,
    );
    expect(await screen.findByText('Create a team and add agents to see their open and closed tickets here.')).toBeTruthy();
    await screen.findByRole('list', { name: 'On duty now' });
    const polls = () => tenant.calls().filter((r) => r.path.endsWith('/agent-availability')).length;
    expect(polls()).toBe(1);
    fail = true;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(polls()).toBe(2);
    expect(screen.getByRole('list', { name: 'On duty now' }).textContent).toContain('Ann');
  });

  it('loads the periods of the window, totals them, and says "now" for the open one', async () => {
    const open = new Date(Date.now() - 90_000).toISOString();
    const tenant = fakeTenant((req) =>
      req.path.endsWith('/duty/a1/sessions')
        ? {
            body: {
              success: true,
              data: [
                { id: 'p2', started_at: open, ended_at: '', seconds: 90, end_reason: '' },
                { id: 'p1', started_at: '2025-03-04T08:00:00Z', ended_at: '2025-03-04T10:00:00Z', seconds: 7200, end_reason: 'offline' },
              ],
            },
          }
        : undefined,
    );
    renderIn(
      <DutyDialog
        nick={NICK}
        agent={{ id: 'a1', name: 'Ann' }}
        query={{ range: '30d', from: '2025-03-01', to: '2025-03-05' }}
        open
        opening={1}
        onOpenChange={() => {}}
      />,
    );
    const dialog = await screen.findByRole('dialog', { name: 'Ann · time on duty' });
    await waitFor(() => expect(dialog.textContent).toContain('Total 2h 1m.'));
    expect(dialog.textContent).toContain('Still checked in');
    expect(dialog.textContent).toContain('Closed Tavrix');
    expect(screen.getByText('now')).toBeTruthy();
    expect(tenant.calls().map((r) => r.url.searchParams.toString())).toEqual(['from=2025-03-01&to=2025-03-05']);
  });

  it.each([
    ['a refusal', { status: 403, body: { success: false, message: 'You cannot see this' } }, 'You cannot see this'],
    ['a refusal without a message', { status: 500, body: {} }, 'Could not load sessions'],
  ])('shows %s in place of the list', async (_, reply, text) => {
    fakeTenant((req) => (req.path.includes('/sessions') ? reply : undefined));
    renderIn(<DutyDialog nick={NICK} agent={{ id: 'a1', name: '' }} query={{ range: '7d' }} open opening={1} onOpenChange={() => {}} />);
    await screen.findByRole('dialog', { name: 'Agent · time on duty' });
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });
});
