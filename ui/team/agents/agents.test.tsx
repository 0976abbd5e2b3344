import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../../tickets/testing/fakeTenant';
import { dutyEndCaption, dutyPeriodQuery } from './agent';
import { agents } from './agentsService';
import { Component as AgentsPage } from './AgentsPage';
import { showToast } from './ui';
import { renderRoutes } from '../../tickets/testing/renderRoutes';

vi.mock('./ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('./ui')>()), showToast: vi.fn() }));

const ROWS = [
  { id: 'a1', email: 'zoe@acme.test', name: 'Zoe', role_id: 'r1', role_name: 'Support', participant_type: 1 },
  { id: 'a2', email: 'max@acme.test', name: '', role_id: null, role_name: '', participant_type: 0 },
];
const ROLES = {
  success: true,
  data: {
    items: [
      { id: 'r1', name: 'Support' },
      { id: 'r2', name: 'Lead' },
    ],
    pagination: { total: 2, totalPages: 1 },
  },
};
const AGENTS_PATH = `/api/organizations/${ORG_ID}/agent`;

function agentTenant(other: FakeHandler = () => undefined) {
  return fakeTenant((req) => {
    const answer = other(req);
    if (answer) return answer;
    if (req.path === AGENTS_PATH && req.method === 'GET')
      return { body: { success: true, data: { items: ROWS, pagination: { page: 1, total: 12, totalPages: 2 } } } };
    if (req.path === `/api/roles/${ORG_ID}`) return { body: ROLES };
    return undefined;
  });
}

function renderAt(path: string) {
  return renderRoutes([{ path: '/:organization_nickname/agents', Component: AgentsPage }], path);
}

beforeEach(() => seedSession());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.mocked(showToast).mockClear();
});

describe('agents family', () => {
  it('sends q only when it is not blank, and keeps the organization in the path', async () => {
    const tenant = agentTenant();
    await agents.list(NICK, { page: 2, limit: 10, q: '   ' });
    await agents.assignable(NICK, { q: ' ann ' });
    const [list, assignable] = tenant.calls();
    expect(list.url.search).toBe('?page=2&limit=10');
    expect(assignable.path).toBe(`${AGENTS_PATH}/assignable`);
    expect(Object.fromEntries(assignable.url.searchParams)).toEqual({ page: '1', limit: '50', q: 'ann' });
  });

  it('sends from and to instead of range when both are given', () => {
    expect(dutyPeriodQuery({ range: '30d', from: '2025-01-01', to: '2025-01-31' })).toEqual({ from: '2025-01-01', to: '2025-01-31' });
    expect(dutyPeriodQuery({ range: '7d', from: '2025-01-01' })).toEqual({ range: '7d' });
  });

  it.each([
    ['manual', '2025-01-01T10:00:00Z', 'Checked out'],
    ['idle', '2025-01-01T10:00:00Z', 'Inactive 15 min'],
    ['offline', '2025-01-01T10:00:00Z', 'Closed Tavrix'],
    ['deactivated', '2025-01-01T10:00:00Z', 'Agent deactivated'],
    ['swept', '2025-01-01T10:00:00Z', 'swept'],
    ['', '', 'Still checked in'],
  ])('captions the end reason %s', (end_reason, ended_at, caption) => {
    expect(dutyEndCaption({ end_reason, ended_at })).toBe(caption);
  });
});

describe('Agents screen', () => {
  it('shows rows with role, "No role", and the type of each agent', async () => {
    agentTenant();
    renderAt(`/${NICK}/agents`);
    const table = await screen.findByRole('table');
    const cells = within(table)
      .getAllByRole('row')
      .slice(1)
      .map((r) =>
        within(r)
          .getAllByRole('cell')
          .slice(0, 3)
          .map((c) => c.textContent),
      );
    expect(cells).toEqual([
      ['Zzoe@acme.test', 'Support', 'Watcher'],
      ['Mmax@acme.test', 'No role', 'Agent'],
    ]);
    expect(screen.getByText('12 total')).toBeTruthy();
    expect(screen.getByText('Page 1 of 2')).toBeTruthy();
  });

  it('searches after a pause with page 1 and q in the address', async () => {
    const tenant = agentTenant();
    const router = renderAt(`/${NICK}/agents?page=2`);
    await screen.findByRole('table');
    const user = userEvent.setup();
    await user.type(screen.getByRole('searchbox', { name: 'Search agents' }), ' zoe ');
    await waitFor(() => expect(router.state.location.search).toBe('?page=1&q=zoe'), { timeout: 15_000 });
    await waitFor(() => expect(tenant.calls().some((r) => r.path === AGENTS_PATH && r.url.searchParams.get('q') === 'zoe')).toBe(true));
    // Each keystroke restarted the timer: one search went out, not one per letter.
    expect(tenant.calls().filter((r) => r.path === AGENTS_PATH && r.url.searchParams.has('q'))).toHaveLength(1);
  });

  it('invites an agent with the chosen role and reloads; a refusal shows its message', async () => {
    let refuse = true;
    const tenant = agentTenant((req) => {
      if (req.path === AGENTS_PATH && req.method === 'POST')
        return refuse
          ? { status: 404, body: { success: false, message: 'No account uses this email yet.' } }
          : { status: 201, body: { success: true, data: {} } };
      return undefined;
    });
    renderAt(`/${NICK}/agents`);
    await screen.findByRole('table');
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Invite Agent' }));
    const dialog = await screen.findByRole('dialog', { name: 'Invite Agent' });
    expect((within(dialog).getByRole('combobox', { name: 'Participant Type' }) as HTMLSelectElement).value).toBe('2');
    await user.selectOptions(within(dialog).getByRole('combobox', { name: 'Role' }), 'Lead');
    await user.type(within(dialog).getByRole('textbox', { name: 'Email' }), 'new@acme.test');
    await user.click(within(dialog).getByRole('button', { name: 'Send Invite' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('No account uses this email yet.', 'error'));
    expect(screen.getByRole('dialog', { name: 'Invite Agent' })).toBeTruthy();

    refuse = false;
    const listLoads = () => tenant.calls().filter((r) => r.path === AGENTS_PATH && r.method === 'GET' && r.url.searchParams.get('limit') === '10').length;
    const loads = listLoads();
    await user.click(within(dialog).getByRole('button', { name: 'Send Invite' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(
      tenant
        .calls()
        .filter((r) => r.method === 'POST')
        .at(-1)!.body,
    ).toEqual({ email: 'new@acme.test', role_id: 'r2', participant_type: 2 });
    await waitFor(() => expect(listLoads()).toBe(loads + 1));
  });

  it('edits an agent of type 0 as Agent and sends status 0', async () => {
    const tenant = agentTenant((req) => (req.method === 'PUT' ? { body: { success: true } } : undefined));
    renderAt(`/${NICK}/agents`);
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Edit max@acme.test' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Agent' });
    expect((within(dialog).getByRole('combobox', { name: 'Participant Type' }) as HTMLSelectElement).value).toBe('2');
    await user.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(tenant.calls().some((r) => r.method === 'PUT')).toBe(true));
    const put = tenant.calls().find((r) => r.method === 'PUT')!;
    expect(put.path).toBe(`${AGENTS_PATH}/a2`);
    expect(put.body).toEqual({ email: 'max@acme.test', role_id: '', participant_type: 2, status: 0 });
  });

  it('refuses to delete without a stored session, and asks first with one', async () => {
    const tenant = agentTenant((req) => (req.method === 'DELETE' ? { status: 409, body: { success: false } } : undefined));
    renderAt(`/${NICK}/agents`);
    const user = userEvent.setup();
    const del = await screen.findByRole('button', { name: 'Delete zoe@acme.test' });
    localStorage.removeItem('refresh_token');
    await user.click(del);
    expect(showToast).toHaveBeenCalledWith('Session expired. Please login again.', 'error');
    expect(screen.queryByRole('alertdialog')).toBeNull();

    localStorage.setItem('refresh_token', 'refresh-1');
    await user.click(del);
    const confirm = await screen.findByRole('alertdialog');
    expect(within(confirm).getByText('Are you sure you want to delete this agent?')).toBeTruthy();
    await user.click(within(confirm).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Delete failed', 'error'));
    expect(tenant.calls().find((r) => r.method === 'DELETE')!.path).toBe(`${AGENTS_PATH}/a1`);
  });

  it('shows the empty state and a failed load', async () => {
    agentTenant((req) => (req.path === AGENTS_PATH ? { body: { success: true, data: { items: [], pagination: { total: 0, totalPages: 1 } } } } : undefined));
    renderAt(`/${NICK}/agents`);
    expect(await screen.findByText('No Agents Yet')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Learn More' }).getAttribute('href')).toBe('/docs');
    document.body.innerHTML = '';
    vi.unstubAllGlobals();
    agentTenant((req) => (req.path === AGENTS_PATH ? { status: 403, body: { success: false, message: 'Your role does not allow read on agent' } } : undefined));
    renderAt(`/${NICK}/agents`);
    expect((await screen.findByRole('alert')).textContent).toBe('Your role does not allow read on agent');
  });
});
