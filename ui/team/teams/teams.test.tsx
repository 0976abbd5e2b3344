import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConfirmDialog } from '../../shell/confirm';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../../tickets/testing/fakeTenant';
import { showToast } from '../agents/ui';
import { TeamManager } from './TeamManager';

vi.mock('../agents/ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('../agents/ui')>()), showToast: vi.fn() }));

const BASE = `/api/organizations/${ORG_ID}/agent-teams`;
const PEOPLE = [
  { id: 'a1', email: 'zoe@acme.test', name: 'Zoe Park' },
  { id: 'a2', email: 'max@acme.test', name: '' },
];

function teamTenant(teams: () => unknown[], other: FakeHandler = () => undefined) {
  return fakeTenant((req) => {
    const answer = other(req);
    if (answer) return answer;
    if (req.path === BASE && req.method === 'GET') return { body: { success: true, data: teams() } };
    if (req.path === `/api/organizations/${ORG_ID}/agent`) return { body: { success: true, data: { items: PEOPLE, pagination: { total: 2, totalPages: 1 } } } };
    return undefined;
  });
}

function renderManager() {
  render(
    <>
      <TeamManager nick={NICK} />
      <ConfirmDialog />
    </>,
  );
}

const support = { id: 't1', name: 'Support', member_count: 1, members: [{ id: 'a1', name: 'Zoe Park', email: 'zoe@acme.test' }] };

beforeEach(() => seedSession());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.mocked(showToast).mockClear();
});

describe('team manager', () => {
  it('lists member names, and "No members" whenever the count is 0', async () => {
    teamTenant(() => [support, { id: 't2', name: 'Ghosts', member_count: 0, members: [{ id: 'a2', name: 'Max', email: 'max@acme.test' }] }]);
    renderManager();
    expect(await screen.findByText('Zoe Park')).toBeTruthy();
    expect(screen.getByText('No members')).toBeTruthy();
  });

  it('creates a team, selects it and opens its member editor; saving nothing ticked sends an empty list', async () => {
    let list: unknown[] = [];
    const tenant = teamTenant(
      () => list,
      (req) => {
        if (req.path === BASE && req.method === 'POST') {
          list = [{ id: 't9', name: 'Night', member_count: 0, members: [] }];
          return { status: 201, body: { success: true, data: list[0] } };
        }
        if (req.path === `${BASE}/t9/members`) return { body: { success: true } };
        return undefined;
      },
    );
    renderManager();
    expect(await screen.findByText('No teams yet. Add the first one above.')).toBeTruthy();
    const user = userEvent.setup();
    expect((screen.getByRole('button', { name: 'Add' }) as HTMLButtonElement).disabled).toBe(true);
    await user.type(screen.getByPlaceholderText('New team, e.g. Flutter Team'), '  Night  ');
    await user.click(screen.getByRole('button', { name: 'Add' }));
    const editor = await screen.findByRole('group', { name: 'Members of Night' });
    expect(tenant.calls().find((r) => r.method === 'POST')!.body).toEqual({ name: 'Night' });
    expect(screen.getByRole('button', { name: /Night/, pressed: true })).toBeTruthy();
    expect(within(editor).getByText('0 selected')).toBeTruthy();
    expect(within(editor).getByRole('checkbox', { name: 'Zoe Park · zoe@acme.test' })).toBeTruthy();
    expect(within(editor).getByRole('checkbox', { name: 'max@acme.test' })).toBeTruthy();
    await user.click(within(editor).getByRole('button', { name: 'Save members' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Night updated', 'success'));
    expect(tenant.calls().find((r) => r.path === `${BASE}/t9/members`)!.body).toEqual({ agent_ids: [] });
    expect(screen.queryByRole('group', { name: 'Members of Night' })).toBeNull();
  });

  it('starts the editor from the current members, filters by name or email, and sends the ticked set', async () => {
    const tenant = teamTenant(
      () => [support],
      (req) => (req.path === `${BASE}/t1/members` ? { status: 400, body: { success: false } } : undefined),
    );
    renderManager();
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: /^Add or remove agents of Support/ }));
    const editor = screen.getByRole('group', { name: 'Members of Support' });
    await waitFor(() => expect(within(editor).getAllByRole('checkbox')).toHaveLength(2));
    expect((within(editor).getByRole('checkbox', { name: 'Zoe Park · zoe@acme.test' }) as HTMLInputElement).checked).toBe(true);
    await user.type(within(editor).getByRole('searchbox', { name: 'Search agents' }), 'MAX@');
    expect(within(editor).getAllByRole('checkbox')).toHaveLength(1);
    await user.click(within(editor).getByRole('checkbox', { name: 'max@acme.test' }));
    expect(within(editor).getByText('2 selected')).toBeTruthy();
    await user.clear(within(editor).getByRole('searchbox', { name: 'Search agents' }));
    await user.type(within(editor).getByRole('searchbox', { name: 'Search agents' }), 'nobody');
    expect(within(editor).getByText('No agents match.')).toBeTruthy();
    await user.click(within(editor).getByRole('button', { name: 'Save members' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Could not update members', 'error'));
    expect(tenant.calls().find((r) => r.method === 'PUT')!.body).toEqual({ agent_ids: ['a1', 'a2'] });
    expect(screen.getByRole('group', { name: 'Members of Support' })).toBeTruthy();
  });

  it('sends nothing when renaming to the same name with blanks, and the new name otherwise', async () => {
    const tenant = teamTenant(
      () => [support],
      (req) => (req.method === 'PUT' ? { status: 409, body: { success: false, message: 'A team with this name already exists' } } : undefined),
    );
    renderManager();
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Rename Support' }));
    const box = screen.getByRole('textbox', { name: 'Team name' });
    await user.clear(box);
    await user.type(box, '  Support  {Enter}');
    expect(screen.queryByRole('textbox', { name: 'Team name' })).toBeNull();
    expect(tenant.calls().some((r) => r.method === 'PUT')).toBe(false);

    await user.click(screen.getByRole('button', { name: 'Rename Support' }));
    await user.type(screen.getByRole('textbox', { name: 'Team name' }), ' Desk');
    await user.click(screen.getByRole('button', { name: 'Save name' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('A team with this name already exists', 'error'));
    expect(tenant.calls().find((r) => r.method === 'PUT')!.body).toEqual({ name: 'Support Desk' });
  });

  it('asks before deleting and closes the open member editor of that team', async () => {
    let list: unknown[] = [support];
    const tenant = teamTenant(
      () => list,
      (req) => {
        if (req.method === 'DELETE') {
          list = [];
          return { body: { success: true } };
        }
        return undefined;
      },
    );
    renderManager();
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: /^Add or remove agents of Support/ }));
    expect(screen.getByRole('group', { name: 'Members of Support' })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Delete Support' }));
    const confirm = await screen.findByRole('alertdialog');
    expect(within(confirm).getByText('Delete "Support"? Its agents stay; only the team and its member list are removed.')).toBeTruthy();
    await user.click(within(confirm).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('No teams yet. Add the first one above.')).toBeTruthy();
    expect(screen.queryByRole('group', { name: /Members of/ })).toBeNull();
    expect(tenant.calls().find((r) => r.method === 'DELETE')!.path).toBe(`${BASE}/t1`);
  });

  it.each([
    ['a refusal', { status: 403, body: { success: false, message: 'Missing permission agent:read' } }, 'Missing permission agent:read'],
    ['a refusal without a message', { status: 500, body: {} }, 'Failed to load teams'],
    ['a network failure', 'network', 'Failed to load teams'],
  ] as const)('replaces "Loading teams…" with the failure after %s, and Retry loads again', async (_name, reply, text) => {
    let failing = true;
    teamTenant(
      () => [support],
      (req) => {
        if (!failing || req.path !== BASE) return undefined;
        if (reply === 'network') throw new TypeError('Failed to fetch');
        return reply;
      },
    );
    renderManager();
    const alert = await screen.findByTestId('teams-load-error');
    expect(alert.textContent).toContain(text);
    expect(showToast).toHaveBeenCalledWith(text, 'error');
    expect(screen.queryByText('Loading teams…')).toBeNull();
    failing = false;
    await userEvent.setup().click(within(alert).getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Zoe Park')).toBeTruthy();
    expect(screen.queryByTestId('teams-load-error')).toBeNull();
  });
});
