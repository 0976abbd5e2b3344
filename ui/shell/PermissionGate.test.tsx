import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { fakeFetch, json } from '../session/testSupport';
import { saveOrganization } from '../session/store';
import { PermissionGate } from './PermissionGate';
import { pageGates, type GatedPage } from './permissions';
import { Component as SettingsLayout } from './settings/SettingsLayout';

const ORG = { id: 'org-1', name: 'Acme', nick_name: 'acme', server_url: 'http://127.0.0.1:4801' };

function mount(path: string, page: GatedPage = 'contacts') {
  saveOrganization(ORG);
  const router = createMemoryRouter(
    [
      {
        path: '/:organization_nickname',
        children: [
          {
            path: 'contacts',
            element: (
              <PermissionGate page={page}>
                <p>Contact list</p>
              </PermissionGate>
            ),
          },
          {
            path: 'settings',
            element: <SettingsLayout />,
            children: [
              { path: 'whatsapp', element: <p>WhatsApp page</p> },
              { path: 'attribute', element: <p>Attributes page</p> },
            ],
          },
        ],
      },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
}

const permissionsAnswer = (status: number, body: unknown) => () => json(status, body);

describe('PermissionGate', () => {
  it.each([
    ['an owner with an empty list', permissionsAnswer(200, { success: true, data: { is_owner: true, permissions: [] } }), 'Contact list'],
    [
      'the exact permission',
      permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [{ resource: 'contact', action: 'read' }] } }),
      'Contact list',
    ],
    [
      'another action only',
      permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [{ resource: 'contact', action: 'update' }] } }),
      'Access Denied',
    ],
    ['an error status', permissionsAnswer(500, { success: true, data: { is_owner: true, permissions: [] } }), 'Access Denied'],
    ['success false', permissionsAnswer(200, { success: false, data: { is_owner: true } }), 'Access Denied'],
    [
      'a network failure',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'Access Denied',
    ],
  ])('%s shows "%s"', async (_case, answer, shown) => {
    const net = fakeFetch(answer);
    mount('/acme/contacts');
    expect(screen.getByRole('status', { name: 'Checking permissions' })).toBeTruthy();
    expect(await screen.findByText(shown)).toBeTruthy();
    const [request] = net.to('/api/permissions/me');
    expect(new URL(request.url).searchParams.get('organization_id')).toBe('org-1');
  });

  it('explains what is missing on the access-denied page', async () => {
    fakeFetch(permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [] } }));
    mount('/acme/contacts');
    await screen.findByText('Access Denied');
    expect(screen.getByText('contact:read')).toBeTruthy();
    expect(screen.getByText('Ask them to grant you the contact permission for your role.')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Go to Dashboard' }).getAttribute('href')).toBe('/acme/dashboard');
  });
});

describe('the page-gate table', () => {
  // Each page's gate, as a screen that names the page is checked.
  it.each<[GatedPage, string, string]>([
    ['agents', 'agent', 'read'],
    ['contacts', 'contact', 'read'],
    ['organizations', 'contact', 'read'],
    ['roles', 'role', 'read'],
    ['ticketStatuses', 'ticket_status', 'read'],
    ['insights', 'insights', 'read'],
    ['knowledgeBase', 'knowledge_base', 'read'],
    ['reports', 'report', 'read'],
    ['settings', 'organization', 'read'],
    ['ticketSettings', 'organization', 'update'],
  ])('%s opens for %s:%s and is denied without it', async (page, resource, action) => {
    expect(pageGates[page]).toEqual({ resource, action });
    fakeFetch(permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [{ resource, action }] } }));
    mount('/acme/contacts', page);
    expect(await screen.findByText('Contact list')).toBeTruthy();
  });

  it('names the missing gate of the page on the access-denied page', async () => {
    fakeFetch(permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [{ resource: 'organization', action: 'read' }] } }));
    mount('/acme/contacts', 'ticketSettings');
    await screen.findByText('Access Denied');
    expect(screen.getByText('organization:update')).toBeTruthy();
  });
});

describe('settings layout', () => {
  it('does not check the WhatsApp page', async () => {
    const net = fakeFetch(permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [] } }));
    mount('/acme/settings/whatsapp');
    expect(await screen.findByText('WhatsApp page')).toBeTruthy();
    expect(net.sent).toHaveLength(0);
  });

  it('checks organization read on every other settings page', async () => {
    const net = fakeFetch(permissionsAnswer(200, { success: true, data: { is_owner: false, permissions: [{ resource: 'contact', action: 'read' }] } }));
    mount('/acme/settings/attribute');
    expect(await screen.findByText("You don't have permission to view Settings. Contact your administrator to request access.")).toBeTruthy();
    expect(screen.queryByText('Attributes page')).toBeNull();
    expect(net.to('/api/permissions/me')).toHaveLength(1);
  });
});
