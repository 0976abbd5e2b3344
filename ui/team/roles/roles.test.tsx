import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../../tickets/testing/fakeTenant';
import { showToast } from './ui';
import { Component as RolesListPage } from './RolesListPage';
import { Component as RoleCreatePage } from './RoleCreatePage';
import { Component as RoleEditPage } from './RoleEditPage';
import { groupCatalogue, permissionCaption, type Permission } from './role';
import { renderRoutes } from '../../tickets/testing/renderRoutes';

vi.mock('./ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('./ui')>()), showToast: vi.fn() }));

const p = (resource: string, action: string): Permission => ({ id: `${resource}:${action}`, resource, action });

describe('catalogue captions and groups', () => {
  it.each([
    [p('contact', 'read'), 'View Contacts'],
    [p('ticket_status', 'update'), 'Edit Ticket Status'],
    [p('organization', 'delete'), 'Delete Settings'],
    [p('knowledge_base', 'create'), 'Create knowledge_base'],
    [p('ticket', 'export'), 'export Tickets'],
  ])('%o reads %s', (perm, caption) => expect(permissionCaption(perm)).toBe(caption));

  const catalogue = [p('agent', 'read'), p('zeta', 'read'), p('chat', 'read'), p('ticket', 'read'), p('alpha', 'read'), p('ticket', 'create')];
  it.each([
    ['known', ['Tickets', 'Agents', 'alpha', 'zeta']],
    ['catalogue', ['Agents', 'zeta', 'Tickets', 'alpha']],
  ] as const)('orders groups by %s order, without chat', (order, captions) => {
    const groups = groupCatalogue(catalogue, order);
    expect(groups.map((g) => g.caption)).toEqual(captions);
    expect(groups.find((g) => g.resource === 'ticket')?.permissions.map((x) => x.id)).toEqual(['ticket:read', 'ticket:create']);
  });
});

const CATALOGUE = [
  p('contact', 'read'),
  p('contact', 'update'),
  p('chat', 'read'),
  p('organization', 'read'),
  p('organization', 'update'),
  p('ticket', 'read'),
];
const ROLES = [
  { id: 'r1', name: 'support', description: 'Front line' },
  { id: 'r2', name: '', description: '' },
];

// The switch measures itself; jsdom has no ResizeObserver.
class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}

function renderAt(path: string) {
  return renderRoutes(
    [
      { path: '/:organization_nickname/roles', Component: RolesListPage },
      { path: '/:organization_nickname/roles/new', Component: RoleCreatePage },
      { path: '/:organization_nickname/roles/:id', Component: RoleEditPage },
    ],
    path,
  );
}

function tenant(other: FakeHandler = () => undefined) {
  return fakeTenant((req) => {
    if (req.method === 'GET' && req.path === '/api/permissions') return { body: { success: true, data: CATALOGUE } };
    if (req.method === 'GET' && req.path === `/api/roles/${ORG_ID}`)
      return { body: { success: true, data: { items: ROLES, pagination: { page: 1, total: 12, totalPages: 2 } } } };
    return other(req);
  });
}

const writes = (t: ReturnType<typeof tenant>) => t.calls().filter((r) => r.method !== 'GET');

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', NoResize);
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('roles list', () => {
  it('shows the rows, total and paging from the organization path', async () => {
    const t = tenant();
    renderAt(`/${NICK}/roles`);
    const table = await screen.findByRole('table');
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.textContent),
    ).toEqual(['Role NameDescriptionActions', expect.stringContaining('SsupportFront line'), expect.stringContaining('?—')]);
    expect(screen.getByText('12 total')).toBeTruthy();
    expect(screen.getByText('Page 1 of 2')).toBeTruthy();
    const list = t.calls().find((r) => r.path === `/api/roles/${ORG_ID}`)!;
    expect(list.url.search).toBe('?page=1&limit=10');
    expect(within(table).getByRole('link', { name: 'Edit support' }).getAttribute('href')).toBe(`/${NICK}/roles/r1`);
  });

  it.each([
    [{ status: 500, body: { success: false, message: 'Roles are resting' } }, 'Roles are resting'],
    [{ status: 502, body: {} }, 'Failed'],
  ])('shows a failed load in the red box: %o', async (reply, text) => {
    fakeTenant((req) => (req.path === `/api/roles/${ORG_ID}` ? reply : undefined));
    renderAt(`/${NICK}/roles`);
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });

  it('is denied without the role read permission', async () => {
    const t = fakeTenant((req) =>
      req.path === '/api/permissions/me'
        ? { body: { success: true, data: { is_owner: false, permissions: [{ resource: 'role', action: 'update' }] } } }
        : undefined,
    );
    renderAt(`/${NICK}/roles`);
    expect(await screen.findByRole('heading', { name: 'Access Denied' })).toBeTruthy();
    expect(t.calls()).toHaveLength(0);
  });

  it('deletes after confirming and shows a refusal', async () => {
    let refuse = false;
    const t = tenant((req) =>
      req.method === 'DELETE'
        ? refuse
          ? { status: 409, body: { success: false, message: '2 agents hold this role' } }
          : { body: { success: true } }
        : undefined,
    );
    const user = userEvent.setup();
    renderAt(`/${NICK}/roles`);
    await user.click(within(await screen.findByRole('table')).getByRole('button', { name: 'Delete support' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask.textContent).toContain('Are you sure you want to delete this role?');
    await user.click(within(ask).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(t.calls().filter((r) => r.path === `/api/roles/${ORG_ID}`)).toHaveLength(2));
    expect(writes(t)[0].path).toBe(`/api/roles/${ORG_ID}/r1`);
    refuse = true;
    await user.click(within(await screen.findByRole('table')).getByRole('button', { name: 'Delete support' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('2 agents hold this role', 'error'));
  });
});

describe('create role', () => {
  it('needs a name, and sends no permission request without a switch on', async () => {
    const t = tenant((req) => (req.method === 'POST' ? { status: 201, body: { success: true, data: { id: 'r9' } } } : undefined));
    const user = userEvent.setup();
    const router = renderAt(`/${NICK}/roles/new`);
    expect(screen.getByText('Loading permissions...')).toBeTruthy();
    await screen.findByRole('switch', { name: 'Select all Contacts' });
    await user.type(screen.getByLabelText('Role Name'), '   ');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(screen.getByRole('alert').textContent).toBe('Role name is required');
    expect(writes(t)).toHaveLength(0);
    await user.type(screen.getByLabelText('Role Name'), 'Night shift');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/roles`));
    expect(writes(t).map((r) => [r.method, r.path, r.body])).toEqual([['POST', `/api/roles/${ORG_ID}`, { name: 'Night shift', description: '' }]]);
  });

  it('selects a closed group with its switch, never chat, and sends the set for the new id', async () => {
    const t = tenant((req) =>
      req.method === 'POST' ? { status: 201, body: { success: true, data: { id: 'r9' } } } : req.method === 'PUT' ? { body: { success: true } } : undefined,
    );
    const user = userEvent.setup();
    const router = renderAt(`/${NICK}/roles/new`);
    // The catalogue's first group starts open; Settings never opens.
    expect(await screen.findByRole('switch', { name: 'View Contacts' })).toBeTruthy();
    expect(screen.queryByText(/chat/i)).toBeNull();
    expect(screen.queryByRole('button', { name: /Settings/ })).toBeNull();
    await user.click(screen.getByRole('switch', { name: 'Select all Settings' }));
    expect(screen.getByRole('switch', { name: 'Select all Settings' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.queryByRole('switch', { name: 'View Settings' })).toBeNull();
    await user.click(screen.getByRole('switch', { name: 'Edit Contacts' }));
    expect(screen.getByRole('button', { name: /Contacts/ }).textContent).toContain('1/2');
    await user.type(screen.getByLabelText('Role Name'), 'Admins');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/roles`));
    const put = writes(t).find((r) => r.method === 'PUT')!;
    expect(put.path).toBe('/api/role-permissions/r9');
    expect(put.url.searchParams.has('organization_id')).toBe(false);
    expect((put.body as { permission_ids: string[] }).permission_ids.sort()).toEqual(['contact:update', 'organization:read', 'organization:update']);
  });

  it.each([
    [{ status: 409, body: { success: false, message: 'A role with this name already exists' } }, 'A role with this name already exists'],
    [{ status: 500, body: {} }, 'Failed to create role'],
  ])('shows a refused create: %o', async (reply, text) => {
    tenant((req) => (req.method === 'POST' ? reply : undefined));
    const user = userEvent.setup();
    renderAt(`/${NICK}/roles/new`);
    await user.type(await screen.findByLabelText('Role Name'), 'Admins');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });
});

describe('edit role', () => {
  function editTenant(other: FakeHandler = () => undefined) {
    return tenant((req) => {
      if (req.method === 'GET' && req.path === `/api/roles/${ORG_ID}/r1`) return { body: { success: true, data: ROLES[0] } };
      if (req.method === 'GET' && req.path === '/api/role-permissions/r1')
        return { body: { success: true, data: { permissions: [{ id: 'contact:read' }, { id: 'ticket:read' }] } } };
      return other(req);
    });
  }

  it('loads the role and its set, shows known groups in order, and clearing every switch sends an empty set', async () => {
    const t = editTenant((req) => (req.method === 'PUT' ? { body: { success: true } } : undefined));
    const user = userEvent.setup();
    const router = renderAt(`/${NICK}/roles/r1`);
    expect(((await screen.findByLabelText('Role Name')) as HTMLInputElement).value).toBe('support');
    expect((screen.getByLabelText('Description') as HTMLTextAreaElement).value).toBe('Front line');
    const headers = screen.getAllByRole('switch', { name: /^Select all / }).map((s) => s.getAttribute('aria-label'));
    expect(headers).toEqual(['Select all Tickets', 'Select all Contacts', 'Select all Settings']);
    expect(screen.getByRole('switch', { name: 'Select all Tickets' }).getAttribute('aria-checked')).toBe('true');
    await user.click(screen.getByRole('switch', { name: 'View Contacts' }));
    await user.click(screen.getByRole('switch', { name: 'Select all Tickets' }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/roles`));
    expect(writes(t).map((r) => [r.method, r.path, r.body])).toEqual([
      ['PUT', `/api/roles/${ORG_ID}/r1`, { name: 'support', description: 'Front line' }],
      ['PUT', '/api/role-permissions/r1', { permission_ids: [] }],
    ]);
  });

  it('shows a refused change with its status, and sends no permission set', async () => {
    const t = editTenant((req) => (req.method === 'PUT' ? { status: 500, body: {} } : undefined));
    const user = userEvent.setup();
    renderAt(`/${NICK}/roles/r1`);
    await screen.findByLabelText('Role Name');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Failed (500)');
    expect(writes(t)).toHaveLength(1);
  });

  it.each([
    [{ status: 404, body: { success: false, message: 'Role not found' } }, 'Role not found'],
    [{ status: 500, body: {} }, 'Failed to load role'],
  ])('shows a failed role load: %o', async (reply, text) => {
    tenant((req) => (req.path === `/api/roles/${ORG_ID}/r1` ? reply : undefined));
    renderAt(`/${NICK}/roles/r1`);
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });
});
