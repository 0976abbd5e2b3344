import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { fakeTenant, seedSession, NICK, type FakeReply } from '../testing/fakeTenant';
import { EditTicketDialog } from './EditTicketDialog';

const ok = (data: unknown): FakeReply => ({ body: { success: true, data } });
const TICKET = { id: 't1', ticket_number: 'T-1', title: 'Printer', description: 'Jams', priority: 1 };

interface World {
  fields: unknown[];
  update?: FakeReply;
  writeValues?: FakeReply;
}

function serve(w: World) {
  return fakeTenant((req) => {
    if (req.path === '/api/tickets/t1' && req.method === 'GET') return ok(TICKET);
    if (req.path === '/api/tickets/t1' && req.method === 'PUT') return w.update ?? ok(TICKET);
    if (req.path === '/api/custom-fields/active') return ok(w.fields);
    if (req.path === '/api/custom-field-values/ticket/t1') return req.method === 'PUT' ? (w.writeValues ?? ok([])) : ok([]);
    if (req.path === '/api/contacts/filter') return ok({ items: [] });
    return undefined;
  });
}

function show(onClose = vi.fn(), onSaved = vi.fn()) {
  const view = render(<EditTicketDialog nick={NICK} ticketId="t1" onClose={onClose} onSaved={onSaved} />);
  return { onClose, onSaved, view };
}

const field = (id: string, label: string) => ({ id, label, field_type: 'text', options: [] });

beforeEach(() => {
  seedSession();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the list edit dialog', () => {
  it('reads the field definitions afresh each time it opens', async () => {
    const w: World = { fields: [field('f-a', 'Area')] };
    serve(w);
    const first = show();
    expect(await screen.findByLabelText('Area')).toBeTruthy();
    first.view.unmount();

    // Another workspace, or the same one after its fields changed.
    w.fields = [field('f-b', 'Region')];
    show();
    expect(await screen.findByLabelText('Region')).toBeTruthy();
    expect(screen.queryByLabelText('Area')).toBeNull();
  });

  it.each([
    ['the ticket update', { update: { status: 422, body: { success: false, message: 'Title is too long' } } }, 'Title is too long'],
    ['the field values', { writeValues: { status: 400, body: { success: false, message: 'Unknown field f-a' } } }, 'Unknown field f-a'],
  ])("stays open with the server's message when %s is refused", async (_, w, message) => {
    const user = userEvent.setup();
    serve({ fields: [field('f-a', 'Area')], ...w });
    const { onClose, onSaved } = show();
    await user.type(await screen.findByLabelText('Area'), 'North');
    const dialog = screen.getByRole('dialog', { name: 'Edit Ticket' });
    await user.click(within(dialog).getByRole('button', { name: 'Update Ticket' }));
    expect((await within(dialog).findByRole('alert')).textContent).toContain(message);
    expect(onClose).not.toHaveBeenCalled();
    expect(onSaved).not.toHaveBeenCalled();
    expect((within(dialog).getByRole('button', { name: 'Update Ticket' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('closes and reloads the list once the ticket and its values are saved', async () => {
    const user = userEvent.setup();
    const net = serve({ fields: [field('f-a', 'Area')] });
    const { onClose, onSaved } = show();
    await user.type(await screen.findByLabelText('Area'), 'North');
    await user.click(screen.getByRole('button', { name: 'Update Ticket' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(onClose).toHaveBeenCalled();
    expect(net.calls().find((r) => r.method === 'PUT' && r.path === '/api/custom-field-values/ticket/t1')?.body).toEqual([
      { field_definition_id: 'f-a', value: 'North' },
    ]);
  });
});
