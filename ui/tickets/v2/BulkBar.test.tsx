import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { fakeTenant, seedSession, NICK, ORG_ID, type FakeRequest } from '../testing/fakeTenant';
import { normalizeRow } from './model';
import { BulkBar } from './BulkBar';
import type { BulkResult } from './bulk';

const rows = ['t1', 't2', 't3'].map((id, i) => normalizeRow({ id, ticket_number: `NW-${i + 1}` }));
let sent: FakeRequest[];

beforeEach(() => {
  seedSession();
  sent = [];
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fakeTenant((req) => {
    if (req.path === `/api/organizations/${ORG_ID}/agent`) {
      return {
        body: {
          success: true,
          data: {
            items: [
              { id: 'ag-me', name: 'Me', user_id: 'u1' },
              { id: 'ag-2', name: 'Jonas', user_id: 'u2' },
            ],
          },
        },
      };
    }
    if (req.path === '/api/tickets/bulk/status' || req.path === '/api/tickets/bulk/assign') {
      sent.push(req);
      const ids = (req.body as { ticket_ids: string[] }).ticket_ids;
      const results = ids.map((id) => (id === 't2' ? { id, success: false, message: 'This ticket is closed' } : { id, success: true, message: 'Updated' }));
      return { body: { success: true, data: { results, succeeded: ids.length - 1, failed: 1 } } };
    }
    return undefined;
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function Harness({ onDone }: { onDone: (r: BulkResult) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <BulkBar
      nick={NICK}
      userId="u1"
      selected={['t1', 't2', 't3']}
      rows={rows}
      statuses={[{ id: 's-res', name: 'Resolved' }]}
      menuOpen={open}
      onMenuOpenChange={setOpen}
      onAll={() => {}}
      onClear={() => {}}
      onDone={onDone}
    />
  );
}

describe('the bulk bar', () => {
  it('changes the status of every selected ticket in one request and names the one that failed', async () => {
    const user = userEvent.setup();
    const onDone = vi.fn();
    render(<Harness onDone={onDone} />);
    expect(screen.getByText('3 selected')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: /Action/ }));
    await user.click(await screen.findByRole('menuitem', { name: 'Change status…' }));
    const dialog = await screen.findByRole('dialog', { name: 'Change status' });
    await user.selectOptions(within(dialog).getByRole('combobox'), 'Resolved');
    await user.click(within(dialog).getByRole('button', { name: 'Apply' }));

    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('2 tickets updated.');
    expect(alert.textContent).toContain('1 ticket was not changed:');
    expect(alert.textContent).toContain('NW-2: This ticket is closed');
    expect(sent).toHaveLength(1);
    expect(sent[0].body).toEqual({ ticket_ids: ['t1', 't2', 't3'], status_id: 's-res' });
    expect(onDone).toHaveBeenCalledWith({ done: ['t1', 't3'], failed: [{ id: 't2', message: 'This ticket is closed' }] });
    await waitFor(() => expect(document.activeElement?.textContent).toContain('Action'));
  });

  it('"Assign to me" sends the agent of the signed-in user', async () => {
    const user = userEvent.setup();
    render(<Harness onDone={() => {}} />);
    await user.click(screen.getByRole('button', { name: /Action/ }));
    const item = await screen.findByRole('menuitem', { name: 'Assign to me' });
    await waitFor(() => expect(item.getAttribute('data-disabled')).toBeNull());
    await user.click(item);
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0].body).toEqual({ ticket_ids: ['t1', 't2', 't3'], assigned_agent_id: 'ag-me' });
  });
});
