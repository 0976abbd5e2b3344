import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeReply } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { OrganizationCreateScreen } from './OrganizationFormPages';

// jsdom draws no images: the chosen file is taken as it is.
vi.mock('../../account/profile/downscaleImage', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../account/profile/downscaleImage')>()),
  downscaleImage: async (file: File) => file,
}));

beforeEach(() => {
  seedSession();
  URL.createObjectURL = vi.fn(() => 'blob:preview');
  URL.revokeObjectURL = vi.fn();
});

function renderCreate() {
  return renderRoutes(
    [
      { path: '/:organization_nickname/organizations/new', Component: OrganizationCreateScreen },
      { path: '/:organization_nickname/organizations', Component: () => <p>organizations list</p> },
    ],
    `/${NICK}/organizations/new`,
  );
}

describe('organization create form', () => {
  it.each<[string, FakeReply, string | null]>([
    ['a saved logo goes to the list', { body: { success: true, data: { logo_url: 'http://x/l.png' } } }, null],
    [
      'a refused logo keeps the form with the reason',
      { status: 413, body: { success: false, message: 'The logo must be at most 512 KB' } },
      'Organization created, but the logo was not saved: The logo must be at most 512 KB',
    ],
    ['a refusal without a message names the status', { status: 502, body: {} }, 'Organization created, but the logo was not saved: Upload failed (502)'],
  ])('creates the record with the next code, then uploads the chosen logo: %s', async (_, logoReply, error) => {
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/contacts/code') return { body: { success: true, data: { code: 'CUST-00042' } } };
      if (req.method === 'POST' && req.path === '/api/contacts') return { status: 201, body: { success: true, data: { id: 'new-1' } } };
      if (req.path === '/api/contacts/new-1/logo') return logoReply;
      return undefined;
    });
    const router = renderCreate();
    // The form shows once the permission check and its lookups are in, which takes a while on a busy machine.
    expect(await screen.findByDisplayValue('CUST-00042', {}, { timeout: 15_000 })).toBe(screen.getByRole('textbox', { name: 'Code' }));
    fireEvent.change(screen.getByLabelText('Logo'), { target: { files: [new File([new Uint8Array(8)], 'm.png', { type: 'image/png' })] } });
    await screen.findByRole('img', { name: 'Logo preview' });
    await userEvent.type(screen.getByRole('textbox', { name: 'Name' }), 'Acme Ltd');
    await userEvent.click(screen.getByRole('button', { name: 'Save Organization' }));

    await waitFor(() => expect(tenant.calls().some((r) => r.path === '/api/contacts/new-1/logo')).toBe(true));
    const create = tenant.calls().find((r) => r.method === 'POST' && r.path === '/api/contacts')!;
    expect(create.body).toMatchObject({ code: 'CUST-00042', company_name: 'Acme Ltd', organization_id: ORG_ID, type: 1 });
    if (error === null) await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/organizations`));
    else {
      expect((await screen.findByRole('alert')).textContent).toBe(error);
      expect(router.state.location.pathname).toBe(`/${NICK}/organizations/new`);
    }
  });

  it('sends no logo request when the chosen logo is removed before saving', async () => {
    const tenant = fakeTenant((req) =>
      req.method === 'POST' && req.path === '/api/contacts' ? { status: 201, body: { success: true, data: { id: 'new-2' } } } : undefined,
    );
    const router = renderCreate();
    fireEvent.change(await screen.findByLabelText('Logo'), { target: { files: [new File([new Uint8Array(8)], 'm.png', { type: 'image/png' })] } });
    await userEvent.click(await screen.findByRole('button', { name: 'Remove' }));
    await userEvent.type(screen.getByRole('textbox', { name: 'Name' }), 'Plain Co');
    await userEvent.click(screen.getByRole('button', { name: 'Save Organization' }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/${NICK}/organizations`));
    expect(tenant.calls().some((r) => r.path.endsWith('/logo'))).toBe(false);
  });
});
