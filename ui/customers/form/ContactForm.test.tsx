import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, seedSession, type FakeReply, type FakeRequest } from '../../tickets/testing/fakeTenant';
import { renderRoutes } from '../../tickets/testing/renderRoutes';
import { ContactForm } from './ContactForm';
import type { MapSettings } from './leafletMap';

const map = vi.hoisted(() => ({ settings: null as MapSettings | null, destroy: vi.fn() }));
vi.mock('./leafletMap', () => ({
  createMap: (_el: HTMLElement, s: MapSettings) => {
    map.settings = s;
    return map.destroy;
  },
}));

const LABELS: Record<string, unknown[]> = {
  '0': [{ id: 'e-work', name: 'Work' }],
  '1': [
    { id: 'p-mobile', name: 'Mobile' },
    { id: 'p-work', name: 'Work' },
  ],
  '2': [{ id: 'a-home', name: 'Home' }],
  '5': [{ id: 'net-15', name: 'Net 15' }],
};
const COUNTRIES = [
  { id: 'in', name: 'India', phone_number_code: '+91', region_label: 'State', postal_label: 'PIN code' },
  { id: 'gb', name: 'United Kingdom', phone_number_code: '+44', region_label: 'County', postal_label: 'Postcode' },
];

function lookups(req: FakeRequest): FakeReply | undefined {
  if (req.path === '/api/attribute/type') return { body: { success: true, data: LABELS[req.url.searchParams.get('type') ?? ''] } };
  if (req.path === '/api/country/address_phone_filter') return { body: { success: true, data: COUNTRIES } };
  if (req.path === '/api/contacts/code') return { body: { success: true, data: { code: 'CONT-00041' } } };
  return undefined;
}

const onSaved = vi.fn();
function renderForm(variant: 'create' | 'edit', id?: string) {
  return renderRoutes(
    [
      {
        path: '/:organization_nickname/form',
        Component: () => <ContactForm nick={NICK} variant={variant} id={id} onCancel={() => undefined} onSaved={onSaved} />,
      },
    ],
    `/${NICK}/form`,
  );
}

const sent = (reqs: FakeRequest[], method: string, path: string) => reqs.filter((r) => r.method === method && r.path === path);

beforeEach(() => {
  seedSession();
  onSaved.mockClear();
  map.settings = null;
  map.destroy.mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe('contact create form', () => {
  it('formats a number with a country on leaving the box, and never one without', async () => {
    const tenant = fakeTenant((req) =>
      req.path === '/api/country/validate_phone' ? { body: { success: true, data: { formatted_number: '+91 98470 12345' } } } : lookups(req),
    );
    renderForm('create');
    const number = screen.getByRole('textbox', { name: 'Phone 1 number' });
    await userEvent.type(number, '98470');
    await userEvent.tab();
    expect(sent(tenant.calls(), 'GET', '/api/country/validate_phone')).toHaveLength(0);

    await screen.findByRole('option', { name: 'India (+91)' });
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Phone 1 country' }), 'in');
    expect((number as HTMLInputElement).value).toBe('+91');
    await userEvent.type(number, '9847012345');
    await userEvent.tab();
    await waitFor(() => expect((number as HTMLInputElement).value).toBe('+91 98470 12345'));
    const [check] = sent(tenant.calls(), 'GET', '/api/country/validate_phone');
    expect(Object.fromEntries(check.url.searchParams)).toMatchObject({ country_id: 'in', phone_number: '+919847012345' });
  });

  it('creates with two phones, the second primary, and reports custom fields that were not saved', async () => {
    const tenant = fakeTenant((req) => {
      if (req.path === '/api/custom-fields/active')
        return { body: { success: true, data: [{ id: 'f1', label: 'Tier', field_type: 'text', default_value: 'Gold' }] } };
      if (req.method === 'POST' && req.path === '/api/contacts')
        return { status: 201, body: { success: true, data: { id: 'new-1', code: 'CONT-00041', display_name: 'Ada Quill' } } };
      if (req.method === 'PUT' && req.path === '/api/custom-field-values/contact/new-1') return { status: 500, body: { success: false, message: 'boom' } };
      return lookups(req);
    });
    renderForm('create');
    expect(await screen.findByDisplayValue('CONT-00041')).toBeTruthy();
    await userEvent.type(screen.getByRole('textbox', { name: /Company Name/ }), 'Quill Labs');
    await userEvent.type(screen.getByRole('textbox', { name: 'Phone 1 number' }), '+44 1');
    await userEvent.click(screen.getByRole('button', { name: 'Add phone number' }));
    await userEvent.type(screen.getByRole('textbox', { name: 'Phone 2 number' }), '+44 2');
    await userEvent.click(screen.getByRole('radio', { name: 'Primary 2' }));
    await userEvent.selectOptions(screen.getByRole('combobox', { name: 'Phone 2 label' }), 'p-work');
    await userEvent.click(screen.getByRole('button', { name: 'Save Contact' }));

    expect((await screen.findByRole('alert')).textContent).toBe('Contact created, but the custom fields were not saved: boom');
    expect(onSaved).not.toHaveBeenCalled();
    const [post] = sent(tenant.calls(), 'POST', '/api/contacts');
    expect(post.body).toMatchObject({
      company_name: 'Quill Labs',
      type: 0,
      payment_terms_id: 'net-15',
      phone_numbers: [
        { attribute_id: 'p-mobile', number: '+44 1', is_primary: false, attribute_value_id: 'p-mobile' },
        { attribute_id: 'p-work', number: '+44 2', is_primary: true, attribute_value_id: 'p-work' },
      ],
      emails: [],
    });
    expect(sent(tenant.calls(), 'PUT', '/api/custom-field-values/contact/new-1')[0].body).toEqual([{ field_definition_id: 'f1', value: 'Gold' }]);
    // Labels first, then countries, then the custom fields.
    const order = tenant.calls().map((r) => r.path);
    expect(order.lastIndexOf('/api/attribute/type')).toBeLessThan(order.indexOf('/api/country/address_phone_filter'));
    expect(order.indexOf('/api/country/address_phone_filter')).toBeLessThan(order.indexOf('/api/custom-fields/active'));
  });

  it('writes the point clicked on the map into that address, west of Greenwich negative, and removes the map on close', async () => {
    fakeTenant(lookups);
    renderForm('create');
    await userEvent.click(screen.getByRole('button', { name: 'Add address' }));
    await userEvent.click(screen.getByRole('button', { name: 'Map for address 2' }));
    const dialog = await screen.findByRole('dialog', { name: 'Select Location on Map' });
    expect(within(dialog).getByText('Click on the map to select coordinates')).toBeTruthy();
    await waitFor(() => expect(map.settings).not.toBeNull());
    expect(map.settings).toMatchObject({ center: [20.5937, 78.9629], zoom: 5, tileUrl: 'https://tile.openstreetmap.org/{z}/{x}/{y}.png' });
    map.settings!.onPick(51.5073509, -0.1277583);
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(map.destroy).toHaveBeenCalledTimes(1));
    expect((screen.getByRole('textbox', { name: 'Address 2 latitude' }) as HTMLInputElement).value).toBe('51.507351');
    expect((screen.getByRole('textbox', { name: 'Address 2 longitude' }) as HTMLInputElement).value).toBe('-0.127758');
    expect((screen.getByRole('textbox', { name: 'Address 1 longitude' }) as HTMLInputElement).value).toBe('');
  });
});

describe('contact edit form', () => {
  const record = {
    id: 'c1',
    type: 2,
    code: 'SUPP-00002',
    title: 'Dr.',
    first_name: 'Ada',
    company_name: 'Quill Labs',
    entry_status: 0,
    phone_numbers: [
      { attribute_id: 'own-attr', attribute_label: { id: 'own-attr', name: 'Satellite' }, country_id: 'gb', number: '+44 1', is_primary: false },
      { attribute_id: 'p-work', attribute_label: 'Work', country_id: 'gb', number: '+44 2', is_primary: true },
    ],
    emails: [{ attribute_id: 'e-work', email: 'ada@quill.example', is_primary: true }],
    addresses: [],
  };

  it('keeps a loaded row’s own label, and saves without a removed row, in the record’s kind', async () => {
    const tenant = fakeTenant((req) => {
      if (req.method === 'GET' && req.path === '/api/contacts/c1') return { body: { success: true, data: record } };
      if (req.method === 'PUT' && req.path === '/api/contacts/c1') return { body: { success: true, data: record } };
      return lookups(req);
    });
    renderForm('edit', 'c1');
    expect(await screen.findByDisplayValue('SUPP-00002')).toBeTruthy();
    await screen.findAllByRole('option', { name: 'United Kingdom (+44)' });
    const label = screen.getByRole('combobox', { name: 'Phone 1 label' }) as HTMLSelectElement;
    expect(label.selectedOptions[0].textContent).toBe('Satellite');
    expect(screen.queryByRole('region', { name: 'Custom Fields' })).toBeNull();
    expect(screen.queryAllByRole('textbox', { name: /^Address/ })).toHaveLength(0);

    await userEvent.click(screen.getByRole('button', { name: 'Remove phone 2' }));
    expect((screen.getByRole('radio', { name: 'Set primary phone 1' }) as HTMLInputElement).checked).toBe(true);
    await userEvent.click(screen.getByRole('button', { name: 'Save Contact' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const [put] = sent(tenant.calls(), 'PUT', '/api/contacts/c1');
    expect(put.body).toMatchObject({ type: 2, code: 'SUPP-00002', entry_status: 0, addresses: [] });
    expect((put.body as { phone_numbers: unknown[] }).phone_numbers).toEqual([
      { attribute_id: 'own-attr', country_id: 'gb', number: '+44 1', is_primary: true, attribute_label: { id: 'own-attr', name: 'Satellite' } },
    ]);
  });

  it.each([
    [
      'a refused save with a message',
      { status: 400, body: { success: false, message: 'Invalid request: emails[0].email must be a valid e-mail address' } },
      'Invalid request: emails[0].email must be a valid e-mail address',
    ],
    ['a refused save without one', { status: 502, body: {} }, 'Failed (502)'],
  ])('shows %s and can save again', async (_, reply, text) => {
    fakeTenant((req) => {
      if (req.method === 'GET' && req.path === '/api/contacts/c1') return { body: { success: true, data: record } };
      if (req.method === 'PUT') return reply;
      return lookups(req);
    });
    renderForm('edit', 'c1');
    await screen.findByDisplayValue('SUPP-00002');
    fireEvent.submit(screen.getByRole('form', { name: 'Edit Contact' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect((screen.getByRole('button', { name: 'Save Contact' }) as HTMLButtonElement).disabled).toBe(false);
    expect(onSaved).not.toHaveBeenCalled();
  });

  it('shows a failed load and starts empty', async () => {
    fakeTenant((req) => (req.path === '/api/contacts/c9' ? { status: 404, body: { success: false } } : lookups(req)));
    renderForm('edit', 'c9');
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to load contact');
    expect(screen.queryAllByRole('textbox', { name: /^Phone/ })).toHaveLength(0);
  });
});
