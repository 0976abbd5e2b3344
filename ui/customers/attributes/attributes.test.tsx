import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { showToast } from '../../shell/notifications/centre';
import { Component as AttributesPage } from './AttributesPage';

vi.mock('../../shell/notifications/centre', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../shell/notifications/centre')>()),
  showToast: vi.fn(),
}));

const row = (id: string, name: string, kind: string, status = 'Active', description = '') => ({
  id,
  name,
  description,
  attribute_type: kind,
  entry_type: 'Custom',
  entry_status: status,
  created_by: 'Demo User',
  created_at: '2026-01-02T10:00:00Z',
});
const ROWS = [
  row('a1', 'Mobile', 'Phone Number'),
  row('a2', 'Fax', 'Phone Number', 'Inactive'),
  row('a3', 'Old label', 'Email', 'Active', 'inactive since May'),
];

const lists = (reqs: FakeRequest[]) => reqs.filter((r) => r.path === '/api/attribute/list');
const render = () => renderRoutes([{ path: '/:organization_nickname/settings/attribute', Component: AttributesPage }], `/${NICK}/settings/attribute`);

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('attributes screen', () => {
  it('asks for every kind under "All", one kind after a filter change, on the same page', async () => {
    const tenant = fakeTenant((req) =>
      req.path === '/api/attribute/list' ? { body: { success: true, data: { data: { items: ROWS, pagination: { total: 23 } } } } } : undefined,
    );
    render();
    expect(await screen.findByText('Page 1 / 3')).toBeTruthy();
    expect(screen.getByText('Total: 23')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Next' }));
    await screen.findByText('Page 2 / 3');
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Type' }), 'Tag');
    await waitFor(() => expect(lists(tenant.calls())).toHaveLength(3));
    const [first, , last] = lists(tenant.calls());
    expect(first.url.searchParams.getAll('types')).toEqual(['0', '1', '2', '3', '4', '5']);
    expect(last.url.searchParams.getAll('types')).toEqual(['3']);
    expect(last.url.searchParams.get('page')).toBe('2');
  });

  it('searches the loaded page only, over name, description, kind, entry type and status', async () => {
    const tenant = fakeTenant((req) =>
      req.path === '/api/attribute/list' ? { body: { success: true, data: { items: ROWS, pagination: { total: 3 } } } } : undefined,
    );
    render();
    const table = await screen.findByRole('table');
    await userEvent.type(screen.getByRole('searchbox', { name: 'Search attributes' }), 'inactive{Enter}');
    expect(
      within(table)
        .getAllByRole('row')
        .slice(1)
        .map((r) => (r as HTMLTableRowElement).cells[0].textContent),
    ).toEqual(['Fax', 'Old label']);
    expect(lists(tenant.calls())).toHaveLength(1);
  });

  it('starts a new attribute on the filtered kind, warns on a blank name, and saves trimmed', async () => {
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/attribute/list') return { body: { success: true, data: { items: [], pagination: { total: 0 } } } };
      if (req.method === 'POST' && req.path === '/api/attribute') return { status: 201, body: { success: true, data: {} } };
      return undefined;
    });
    render();
    expect(await screen.findByText('No attributes found.')).toBeTruthy();
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Type' }), 'Address');
    await userEvent.click(screen.getByRole('button', { name: 'Create' }));
    const dialog = await screen.findByRole('dialog', { name: 'Create Attribute' });
    expect((within(dialog).getByRole('combobox', { name: 'Type' }) as HTMLSelectElement).selectedOptions[0].textContent).toBe('Address');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    expect(showToast).toHaveBeenCalledWith('Name is required', 'warning');
    await userEvent.type(within(dialog).getByRole('textbox', { name: 'Name' }), '  Depot ');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const [post] = tenant.calls().filter((r) => r.method === 'POST');
    expect(post.body).toEqual({ name: 'Depot', description: '', attribute_type: 2, entry_type: 1, entry_status: 0 });
  });

  it('edits from the row’s captions and deletes with the row’s kind, toasting a refusal', async () => {
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/attribute/list') return { body: { success: true, data: { items: ROWS, pagination: { total: 3 } } } };
      if (req.method === 'PUT') return { body: { success: true } };
      if (req.method === 'DELETE') return { status: 403, body: { success: false, message: 'Your role does not allow update on organization' } };
      return undefined;
    });
    render();
    const table = await screen.findByRole('table');
    await userEvent.click(within(table).getByRole('button', { name: 'Edit Fax' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Attribute' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(tenant.calls().some((r) => r.method === 'PUT')).toBe(true));
    const put = tenant.calls().find((r) => r.method === 'PUT')!;
    expect(Object.fromEntries(put.url.searchParams)).toMatchObject({ id: 'a2', attribute_type: '1' });
    expect(put.body).toMatchObject({ name: 'Fax', attribute_type: 1, entry_type: 1, entry_status: 1 });

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const reloaded = await screen.findByRole('table');
    await userEvent.click(within(reloaded).getByRole('button', { name: 'Delete Old label' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(showToast).toHaveBeenCalledWith('Your role does not allow update on organization', 'error'));
    expect(Object.fromEntries(tenant.calls().find((r) => r.method === 'DELETE')!.url.searchParams)).toMatchObject({ id: 'a3', attribute_type: '0' });
  });
});
