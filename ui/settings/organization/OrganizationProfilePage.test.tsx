import { beforeEach, describe, expect, it } from 'vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { getOrganization } from '../../session';
import { fakeTenant, NICK, ORG_ID, seedSession } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { Component as ProfilePage } from './OrganizationProfilePage';

const renderProfile = () =>
  renderRoutes([{ path: '/:organization_nickname/settings/organization/profile', Component: ProfilePage }], `/${NICK}/settings/organization/profile`);
const owner = (is_owner: boolean) => ({ body: { success: true, data: { permissions: [], is_owner } } });

beforeEach(() => {
  seedSession();
  localStorage.setItem(`${NICK}_organization`, JSON.stringify({ ...getOrganization(NICK), logo_url: 'http://x/saved.png' }));
});

describe('organization profile', () => {
  it.each([
    ['a member who is not the owner', owner(false)],
    ['anyone when the ownership check fails', { status: 500, body: { success: false } }],
  ])('shows the logo read-only to %s', async (_, answer) => {
    fakeTenant((req) => (req.path === '/api/permissions/me' ? answer : undefined));
    renderProfile();
    expect(await screen.findByText('Only an owner can change this.')).toBeTruthy();
    expect(screen.getByText('Acme')).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Workspace logo' }).getAttribute('src')).toBe('http://x/saved.png');
    expect(screen.queryByRole('button', { name: /Upload|Change|Remove/ })).toBeNull();
  });

  it('lets the owner remove the logo, clearing it in the stored record', async () => {
    const tenant = fakeTenant((req) => (req.path === `/api/organization/${ORG_ID}/logo` ? { body: { success: true, data: { logo_url: '' } } } : undefined));
    renderProfile();
    await userEvent.click(await screen.findByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(getOrganization(NICK)?.logo_url).toBe(''));
    expect(tenant.calls().map((r) => `${r.method} ${r.path}`)).toContain(`DELETE /api/organization/${ORG_ID}/logo`);
    expect(screen.getByRole('button', { name: 'Upload' })).toBeTruthy();
  });

  it("shows a refused removal with the answer's message, else the status", async () => {
    fakeTenant((req) =>
      req.path === `/api/organization/${ORG_ID}/logo`
        ? { status: 403, body: { success: false, message: 'Only an owner can change the workspace logo' } }
        : undefined,
    );
    renderProfile();
    await userEvent.click(await screen.findByRole('button', { name: 'Remove' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Only an owner can change the workspace logo');
    expect(getOrganization(NICK)?.logo_url).toBe('http://x/saved.png');
  });
});
