import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useParams } from 'react-router';
import { fakeTenant, NICK, seedSession, type FakeReply, type FakeRequest } from '../testing/fakeTenant';
import { renderRoutes } from '../testing/renderRoutes';
import { resetNotificationCentre } from '../../shell/notifications/centre';
import { useNotificationCentre } from '../../shell/notifications/store';
import { Component } from './CreateTicketPage';
import { creationBody, fileSize, nextNumberOf, openStatusOf } from './form';

const ok = (data: unknown): FakeReply => ({ body: { success: true, data } });
const page = (items: unknown[]) => ok({ items, pagination: { page: 1, total: items.length, totalPages: 1 } });

const AREA = { id: 'cf-area', name: 'area', label: 'Area', field_type: 'text', default_value: 'Billing', is_required: false, is_active: true, options: [] };
const AGENTS = [{ id: 'ag-1', user_id: 'u-1', name: 'Ann Agent', email: 'ann@acme.test' }];

interface World {
  statuses?: unknown[];
  fields?: unknown[];
  create?: FakeReply;
  upload?: FakeReply;
  fieldsReply?: FakeReply;
  fieldsThrow?: boolean;
  participant?: FakeReply;
  permissions?: FakeReply;
}

function world(w: World = {}) {
  const forms: FormData[] = [];
  const tenant = fakeTenant((req: FakeRequest) => {
    const p = req.path;
    if (p === '/api/tickets/next-number') return ok({ code: 'ACME-7' });
    if (p === '/api/ticket-status')
      return page(
        w.statuses ?? [
          { id: 'st-new', name: 'New' },
          { id: 'st-open', name: 'OPEN' },
        ],
      );
    if (p === '/api/contacts/filter' || p === '/api/contacts/search') return page([]);
    if (p === '/api/custom-fields/active') return ok(w.fields ?? []);
    if (p.endsWith('/agent/assignable')) return page(AGENTS);
    if (p.endsWith('/participants/agents')) return ok(AGENTS);
    if (p === '/api/tickets' && req.method === 'POST') return w.create ?? ok({ id: 't-9' });
    if (p.startsWith('/api/tickets/t-9/assign/')) return ok({});
    if (p === '/api/custom-field-values/ticket/t-9') return w.fieldsReply ?? ok([]);
    if (p.endsWith('/tickets/t-9/participants')) return w.participant ?? ok({});
    if (p === '/api/permissions/me' && w.permissions) return w.permissions;
    if (p.endsWith('/upload-grant')) return { status: 404, body: { success: false, message: 'Not found' } };
    if (p.endsWith('/chat/t-9/upload') || p.endsWith('/t-9/upload')) return w.upload ?? ok({});
    return undefined;
  });
  // The fallback upload sends a form, which the fake does not read; keep it for the checks.
  const inner = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    if (init?.body instanceof FormData) forms.push(init.body);
    if (w.fieldsThrow && String(input).includes('/api/custom-field-values/') && init?.method === 'PUT') return Promise.reject(new TypeError('network down'));
    return inner(input, init);
  });
  const posted = () => tenant.calls().find((r) => r.path === '/api/tickets' && r.method === 'POST')?.body as Record<string, unknown> | undefined;
  return { tenant, forms, posted };
}

const val = (el: HTMLElement) => (el as HTMLInputElement).value;
const txt = (el: HTMLElement) => el.textContent ?? '';

function Opened() {
  return <p>Opened {useParams().id}</p>;
}

async function open() {
  renderRoutes(
    [
      { path: '/:organization_nickname/tickets/create', Component },
      { path: '/:organization_nickname/tickets/:id', Component: Opened },
    ],
    `/${NICK}/tickets/create`,
  );
  await screen.findByRole('button', { name: 'Save Ticket' });
}

beforeEach(() => {
  resetNotificationCentre();
  seedSession();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('form helpers', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
    [3 * 1024 ** 4, '3072.0 GB'],
  ])('reads %s bytes as %s', (bytes, shown) => expect(fileSize(bytes)).toBe(shown));

  it.each([
    [{ code: 'T-5' }, 'T-5'],
    ['T-6', 'T-6'],
    [12, '12'],
    [null, ''],
  ])('takes the next number from %j', (data, shown) => expect(nextNumberOf(data)).toBe(shown));

  it('picks the first status named open in any case, else none', () => {
    expect(
      openStatusOf({
        items: [
          { id: 'a', name: 'Closed' },
          { id: 'b', name: ' open ' },
          { id: 'c', name: 'Open' },
        ],
      })?.id,
    ).toBe('b');
    expect(openStatusOf({ items: [{ id: 'a', name: 'Opened' }] })).toBeNull();
  });

  it('sends priority 0 when unset or not a number and leaves out what was not chosen', () => {
    const base = { title: 'T', description: 'D', statusId: '', customerId: '', contactId: '' };
    expect(creationBody({ ...base, priority: '' })).toEqual({ title: 'T', description: 'D', priority: 0, ticket_number: '' });
    expect(creationBody({ ...base, priority: 'x' }).priority).toBe(0);
    expect(creationBody({ ...base, priority: '3', statusId: 's', customerId: 'cu', contactId: 'co' })).toEqual({
      title: 'T',
      description: 'D',
      priority: 3,
      ticket_number: '',
      ticket_status_id: 's',
      customer_id: 'cu',
      contact_id: 'co',
    });
  });
});

describe('creating a ticket', () => {
  it('creates with the open status and priority 0, posts the description as the first message and opens the ticket', async () => {
    const user = userEvent.setup();
    const { tenant, forms, posted } = world();
    await open();
    await waitFor(() => expect(val(screen.getByLabelText('Ticket Number'))).toBe('ACME-7'));
    await waitFor(() => expect(val(screen.getByLabelText('Status'))).toBe('OPEN'));
    await user.type(screen.getByLabelText('Title/Subject'), 'Printer on fire');
    await user.type(screen.getByLabelText('Description'), '  Smoke everywhere  ');
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));

    expect(await screen.findByText('Opened t-9')).toBeTruthy();
    expect(posted()).toEqual({ title: 'Printer on fire', description: '  Smoke everywhere  ', priority: 0, ticket_number: '', ticket_status_id: 'st-open' });
    expect(forms.map((f) => [f.get('content'), f.getAll('attachments').length])).toEqual([['Smoke everywhere', 0]]);
    const paths = tenant.calls().map((r) => r.path);
    expect(paths.some((p) => p.includes('/assign/'))).toBe(false);
    expect(paths).not.toContain('/api/custom-field-values/ticket/t-9');
  });

  it('leaves the status out when none is named open, and files alone go with the caption "File Attachment"', async () => {
    const user = userEvent.setup();
    const { forms, posted } = world({ statuses: [{ id: 'st-new', name: 'New' }] });
    await open();
    await waitFor(() => expect(val(screen.getByLabelText('Status'))).toBe('Select status'));
    await user.upload(screen.getByTestId('attachment-input'), [
      new File(['abc'], 'a.pdf', { type: 'application/pdf' }),
      new File(['de'], 'b.png', { type: 'image/png' }),
    ]);
    expect(screen.getByText('3 B')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Remove b.png' }));
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));

    expect(await screen.findByText('Opened t-9')).toBeTruthy();
    expect(posted()).not.toHaveProperty('ticket_status_id');
    expect(forms.map((f) => [f.get('content'), (f.getAll('attachments') as File[]).map((x) => x.name)])).toEqual([['File Attachment', ['a.pdf']]]);
  });

  it.each([
    ['kept', 'Billing'],
    ['changed', 'Refunds'],
    ['cleared', null],
  ])('sends a default field value when %s', async (how, sent) => {
    const user = userEvent.setup();
    const { tenant } = world({ fields: [AREA] });
    await open();
    const box = await screen.findByLabelText('Area');
    expect(val(box)).toBe('Billing');
    if (how !== 'kept') await user.clear(box);
    if (how === 'changed') await user.type(box, 'Refunds');
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));
    await screen.findByText('Opened t-9');
    const write = tenant.calls().find((r) => r.path === '/api/custom-field-values/ticket/t-9');
    expect(write?.body ?? null).toEqual(sent === null ? null : [{ field_definition_id: 'cf-area', value: sent }]);
  });

  it('assigns the chosen agent, and sends no assignment after "— None —"', async () => {
    const user = userEvent.setup();
    const { tenant } = world();
    await open();
    const pick = async (name: string | RegExp) => {
      await user.click(screen.getByRole('button', { name: 'Assigned Agent' }));
      await user.click(await screen.findByRole('button', { name }));
    };
    await pick('Ann Agent (ann@acme.test)');
    expect(txt(screen.getByRole('button', { name: 'Assigned Agent' }))).toContain('Ann Agent (ann@acme.test)');
    await pick('— None —');
    expect(txt(screen.getByRole('button', { name: 'Assigned Agent' }))).toContain('Select agent');
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));
    await screen.findByText('Opened t-9');
    expect(tenant.calls().some((r) => r.path.includes('/assign/'))).toBe(false);
  });

  it('adds the chosen participants and assigns the agent after creating', async () => {
    const user = userEvent.setup();
    const { tenant } = world();
    await open();
    await user.click(screen.getByRole('button', { name: 'Assigned Agent' }));
    await user.click(await screen.findByRole('button', { name: 'Ann Agent (ann@acme.test)' }));
    await user.click(screen.getByRole('button', { name: 'Add' }));
    await user.click(await screen.findByRole('button', { name: /Ann Agent/, pressed: false }));
    await user.click(screen.getByRole('button', { name: 'Done' }));
    expect(txt(screen.getByRole('region', { name: 'Participants' }))).toContain('Ann Agent');
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));
    await screen.findByText('Opened t-9');
    const calls = tenant.calls();
    expect(calls.find((r) => r.path.includes('/assign/'))?.path).toBe('/api/tickets/t-9/assign/ag-1');
    expect(calls.filter((r) => r.path.endsWith('/tickets/t-9/participants')).map((r) => r.body)).toEqual([{ type: 2, user_id: 'u-1' }]);
  });

  it.each([
    ['the field write fails on the network', { fieldsThrow: true }, ['Ticket created, but the custom fields were not saved: network down']],
    [
      'the field write is refused',
      { fieldsReply: { status: 422, body: { success: false, message: 'Unknown field' } } },
      ['Ticket created, but the custom fields were not saved: Unknown field'],
    ],
    [
      'the first message is too large',
      { upload: { status: 413, body: { success: false, message: 'Payload too large' } } },
      ['The ticket was created, but the attachment is too large to upload.'],
    ],
    [
      'the first message fails',
      { upload: { status: 500, body: { success: false, message: 'Disk full' } } },
      ['The ticket was created, but the attachment failed to upload: Disk full'],
    ],
    [
      'a participant is refused',
      { participant: { status: 403, body: { success: false, message: 'Not allowed' } } },
      ['The ticket was created, but a participant was not added: Not allowed'],
    ],
  ] as const)('runs every later step and lands on the ticket naming what failed when %s', async (_, w, shown) => {
    const user = userEvent.setup();
    const { tenant, forms } = world({ fields: [AREA], ...w });
    await open();
    await screen.findByLabelText('Area');
    await user.type(screen.getByLabelText('Title/Subject'), 'Keep me');
    await user.type(screen.getByLabelText('Description'), 'Words');
    await user.click(screen.getByRole('button', { name: 'Add' }));
    await user.click(await screen.findByRole('button', { name: /Ann Agent/, pressed: false }));
    await user.click(screen.getByRole('button', { name: 'Done' }));
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));

    expect(await screen.findByText('Opened t-9')).toBeTruthy();
    expect(useNotificationCentre.getState().toasts.map((t) => [t.title, t.type])).toEqual(shown.map((m) => [m, 'error']));
    const calls = tenant.calls();
    expect(calls.filter((r) => r.path === '/api/tickets' && r.method === 'POST')).toHaveLength(1);
    expect(calls.filter((r) => r.path.endsWith('/tickets/t-9/participants'))).toHaveLength(1);
    expect(forms.length).toBe(1);
  });

  it('is open to an agent without a ticket-create permission; the server decides', async () => {
    world({ permissions: { body: { success: true, data: { permissions: [{ resource: 'ticket', action: 'read' }], is_owner: false } } } });
    await open();
    expect(screen.queryByText('Access Denied')).toBeNull();
  });

  it('keeps the form and shows the refusal when the server refuses the ticket', async () => {
    const user = userEvent.setup();
    const { tenant } = world({ create: { status: 422, body: { success: false, message: 'Title is required' } } });
    await open();
    await user.click(screen.getByRole('button', { name: 'Save Ticket' }));
    expect(txt(await screen.findByRole('alert'))).toContain('Title is required');
    expect(tenant.calls().some((r) => r.path.includes('/chat/'))).toBe(false);
  });
});
