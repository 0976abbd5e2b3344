import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { SearchPalette } from './SearchPalette';
import { bindCommand } from '../actions/registry';
import { contactResult, ticketResult, type SearchSource } from './results';

vi.mock('./sources', () => ({ paletteSources: [] }));

type Rows = Record<string, unknown>[];

function source(type: SearchSource['type'], rows: Rows | Error, map: SearchSource['map']): SearchSource & { fetch: ReturnType<typeof vi.fn> } {
  return {
    type,
    fetch: vi.fn(async () => {
      if (rows instanceof Error) throw rows;
      return { success: true, data: { items: rows } };
    }),
    map,
  };
}

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function mount(sources: SearchSource[], path = '/acme/dashboard') {
  const onOpenChange = vi.fn();
  const router = createMemoryRouter(
    [
      {
        path: '/:organization_nickname/*',
        element: (
          <>
            <SearchPalette open onOpenChange={onOpenChange} sources={sources} />
            <Where />
          </>
        ),
      },
      { path: '/', element: <SearchPalette open onOpenChange={onOpenChange} sources={sources} /> },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
  return { onOpenChange, input: () => screen.getByRole('combobox', { name: 'Search' }) };
}

async function type(input: HTMLElement, value: string) {
  await act(async () => {
    fireEvent.change(input, { target: { value } });
  });
}

async function wait(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const tickets = [
  { id: 't1', title: 'Printer jams', ticket_number: 'T-12', ticket_status_name: 'Open', contact_name: 'Ada' },
  { id: 't2', title: '', ticket_number: 'T-13', assigned_agent_name: 'Bob' },
];

describe('search palette', () => {
  it('searches 300 ms after the last keystroke, never for the earlier text', async () => {
    const t = source('ticket', tickets, ticketResult);
    const { input } = mount([t]);
    await type(input(), 'pr');
    await wait(200);
    await type(input(), 'print');
    await wait(299);
    expect(t.fetch).not.toHaveBeenCalled();
    await wait(1);
    expect(t.fetch).toHaveBeenCalledTimes(1);
    expect(t.fetch.mock.calls[0].slice(0, 2)).toEqual(['acme', 'print']);
  });

  it('lists a duplicate id under the first category only and skips failing ones', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shared = [{ id: 'c1', display_name: 'Globex', email: 'hi@globex.test' }];
    const sources = [
      source('ticket', new Error('down'), ticketResult),
      source('contact', shared, (n, r) => contactResult(n, r, 'contact')),
      source('customer', [...shared, { id: 'c2', name: 'Initech' }, { name: 'no id' }], (n, r) => contactResult(n, r, 'customer')),
    ];
    const { input } = mount(sources);
    await type(input(), 'glo');
    await wait(300);
    const contacts = screen.getByRole('group', { name: 'Contacts' });
    const customers = screen.getByRole('group', { name: 'Customers' });
    expect(contacts.textContent).toContain('Globex');
    expect(customers.textContent).not.toContain('Globex');
    expect(customers.textContent).toContain('Initech');
    expect(screen.getAllByRole('option')).toHaveLength(2);
    expect(screen.queryByRole('group', { name: 'Tickets' })).toBeNull();
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('[Search]'), expect.any(Error));
  });

  it('moves with the arrow keys within the list and opens the active result with Enter', async () => {
    const { input, onOpenChange } = mount([source('ticket', tickets, ticketResult)]);
    await type(input(), 'p');
    await wait(300);
    const options = () => screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'));
    expect(options()).toEqual(['true', 'false']);
    fireEvent.keyDown(input(), { key: 'ArrowUp' });
    expect(options()).toEqual(['true', 'false']);
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    fireEvent.keyDown(input(), { key: 'ArrowDown' });
    expect(options()).toEqual(['false', 'true']);
    expect(screen.getAllByRole('option')[1].textContent).toContain('Untitled');
    await act(async () => {
      fireEvent.keyDown(input(), { key: 'Enter' });
    });
    await wait(0);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    const where = new URL(screen.getByTestId('where').textContent!, 'http://x');
    expect(where.pathname).toBe('/acme/tickets/t2');
    expect(Object.fromEntries(where.searchParams)).toEqual({ title: 'Untitled', number: 'T-13', status: 'Open', from: '/acme/tickets' });
  });

  it('closes on Escape', async () => {
    const { input, onOpenChange } = mount([]);
    fireEvent.keyDown(input(), { key: 'Escape' });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it('shows the empty states', async () => {
    const { input } = mount([source('ticket', [], ticketResult)]);
    expect(screen.getByText('Type to search tickets, contacts, customers, agents and more…')).toBeTruthy();
    await type(input(), '  zzz ');
    await wait(300);
    expect(screen.getByText('No results for "zzz"')).toBeTruthy();
  });

  it('needs a nickname in the route', async () => {
    const t = source('ticket', tickets, ticketResult);
    const { input } = mount([t], '/');
    await type(input(), 'printer');
    await wait(300);
    expect(screen.getByText('Organization not found')).toBeTruthy();
    expect(t.fetch).not.toHaveBeenCalled();
  });

  it('finds screens from the action registry at once, before any server answers, and opens them', async () => {
    const tickets = source('ticket', new Error('down'), (nick, row) => ticketResult(nick, row));
    const { input, onOpenChange } = mount([tickets]);
    await type(input(), 'sla');
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['SLA policies']);
    expect(tickets.fetch).not.toHaveBeenCalled();
    await type(input(), 'new ticket');
    fireEvent.keyDown(input(), { key: 'Enter' });
    await wait(0);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(screen.getByTestId('where').textContent).toBe('/acme/tickets/create');
  });

  it('finds a command that can run here, shows its key, and runs it once closed', async () => {
    const run = vi.fn();
    const unbind = bindCommand('list.close', run);
    try {
      const { input, onOpenChange } = mount([]);
      await type(input(), 'close');
      const option = screen.getByRole('option', { name: /Close ticket/ });
      expect(option.querySelector('kbd')?.textContent).toBe('E');
      expect(option.textContent).toContain('Ticket list');
      fireEvent.keyDown(input(), { key: 'Enter' });
      expect(onOpenChange).toHaveBeenCalledWith(false);
      expect(run).not.toHaveBeenCalled();
      await wait(0);
      expect(run).toHaveBeenCalledTimes(1);
      expect(screen.getByTestId('where').textContent).toBe('/acme/dashboard');
    } finally {
      unbind();
    }
  });

  it('gives the focus back on Escape to what had it before the palette opened', async () => {
    function Page() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Row
          </button>
          <SearchPalette open={open} onOpenChange={setOpen} sources={[]} />
        </>
      );
    }
    const router = createMemoryRouter([{ path: '/:organization_nickname/*', element: <Page /> }], { initialEntries: ['/acme/tickets'] });
    render(<RouterProvider router={router} />);
    const row = screen.getByRole('button', { name: 'Row' });
    row.focus();
    await act(async () => {
      fireEvent.click(row);
    });
    await wait(60);
    const input = screen.getByRole('combobox', { name: 'Search' });
    expect(document.activeElement).toBe(input);
    await act(async () => {
      fireEvent.keyDown(input, { key: 'Escape' });
    });
    await wait(0);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(row);
  });
});
