import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, NICK, seedSession, type FakeReply } from '../testing/fakeTenant';
import { renderRoutes } from '../testing/renderRoutes';
import { Component } from './CreateTicketPage';

const ok = (data: unknown): FakeReply => ({ body: { success: true, data } });
const page = (items: unknown[]) => ok({ items, pagination: { page: 1, total: items.length, totalPages: 1 } });

beforeEach(() => seedSession());
afterEach(() => vi.unstubAllGlobals());

it('creates a contact on the spot with "+", chooses it and sends it with the ticket', async () => {
  const tenant = fakeTenant((req) => {
    const p = req.path;
    if (p === '/api/tickets/next-number') return ok({ code: 'ACME-7' });
    if (p === '/api/ticket-status') return page([{ id: 'st-open', name: 'Open' }]);
    if (p === '/api/contacts/filter' || p === '/api/contacts/search') return page([{ id: 'c-old', type: 0, code: 'CONT-00001', display_name: 'Old Person' }]);
    if (p === '/api/custom-fields/active') return ok([]);
    if (p === '/api/attribute/type') return ok([]);
    if (p === '/api/country/address_phone_filter') return ok([]);
    if (p === '/api/contacts/code') return ok({ code: 'CONT-00002' });
    if (p === '/api/contacts' && req.method === 'POST')
      return { status: 201, body: { success: true, data: { id: 'c-new', code: 'CONT-00002', display_name: 'Ada Quill' } } };
    if (p === '/api/tickets' && req.method === 'POST') return ok({ id: 't-9' });
    return undefined;
  });
  renderRoutes(
    [
      { path: '/:organization_nickname/tickets/create', Component },
      { path: '/:organization_nickname/tickets/:id', Component: () => <p>Opened</p> },
    ],
    `/${NICK}/tickets/create`,
  );
  await userEvent.click(await screen.findByRole('button', { name: 'Create contact' }));
  const dialog = await screen.findByRole('dialog', { name: 'Create Contact' });
  expect(within(dialog).getByText('Add a new contact and select it for this ticket.')).toBeTruthy();
  await userEvent.type(within(dialog).getByRole('textbox', { name: /Company Name/ }), 'Quill Labs');
  await userEvent.click(within(dialog).getByRole('button', { name: 'Save Contact' }));
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  expect(screen.getByRole('button', { name: 'Contact' }).textContent).toContain('CONT-00002 - Ada Quill');

  await userEvent.type(screen.getByRole('textbox', { name: 'Title/Subject' }), 'Help');
  await userEvent.click(screen.getByRole('button', { name: 'Save Ticket' }));
  await screen.findByText('Opened');
  const created = tenant.calls().find((r) => r.path === '/api/tickets' && r.method === 'POST')!;
  expect(created.body).toMatchObject({ contact_id: 'c-new' });
}, 15_000); // two whole forms render here; a loaded machine needs the room
