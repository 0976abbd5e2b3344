import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { normalizeTickets } from '../ticket';
import type { ListState } from './controller';
import { arrange, steadyOrder } from './rowOrder';
import { TicketTable, type RowActions } from './TicketListPage';

function list(ids: string): HTMLElement {
  const parent = document.createElement('tbody');
  for (const id of ids) {
    const row = document.createElement('tr');
    row.setAttribute('data-ticket-id', id);
    parent.appendChild(row);
  }
  return parent;
}
const order = (parent: Element) => Array.from(parent.children, (c) => c.getAttribute('data-ticket-id')).join('');

describe('arrange', () => {
  it.each([
    ['abcde', 'abcde', 0],
    ['abcde', 'eabcd', 1],
    ['abcde', 'dabce', 1],
    ['abcde', 'bcdea', 1],
    ['abcde', 'badce', 2],
    ['abcde', 'edcba', 4],
    // Rows the list no longer names are not there any more by the time it runs; new ones are appended.
    ['abcx', 'xabc', 1],
  ])('puts %s in the order %s with %i moves', (from, to, moves) => {
    const parent = list(from);
    expect(arrange(parent, [...to])).toBe(moves);
    expect(order(parent)).toBe(to);
  });
});

describe('steadyOrder', () => {
  it('keeps the previous order of the rows still listed and adds new ones in the list order', () => {
    expect(steadyOrder(['a', 'b', 'c', 'd'], ['x', 'd', 'a', 'y', 'c'])).toEqual(['a', 'c', 'd', 'x', 'y']);
  });
});

describe('the table under live changes', () => {
  const actions: RowActions = { openTab: vi.fn(), openPage: vi.fn(), openNarrow: vi.fn(), edit: vi.fn(), copy: vi.fn(), status: () => 'Open' };
  const state = (ids: string) =>
    ({
      filter: 'AllActive',
      loading: false,
      refreshing: false,
      rows: normalizeTickets([...ids].map((id) => ({ id, ticket_number: `T-${id}`, title: `Ticket ${id}` }))),
    }) as unknown as ListState;

  it('shows the rows in the list order and brings one to the top with a single move', () => {
    const { container, rerender } = render(<TicketTable state={state('abcdef')} actions={actions} />);
    const body = container.querySelector('tbody')!;
    const shown = () => Array.from(body.querySelectorAll('tr'), (r) => r.querySelector('button')?.textContent).join(' ');
    expect(shown()).toBe('T-a T-b T-c T-d T-e T-f');
    const moved = { before: vi.spyOn(body, 'insertBefore'), append: vi.spyOn(body, 'appendChild'), remove: vi.spyOn(body, 'removeChild') };

    rerender(<TicketTable state={state('eabcdf')} actions={actions} />);
    expect(shown()).toBe('T-e T-a T-b T-c T-d T-f');
    expect([moved.before.mock.calls.length, moved.append.mock.calls.length, moved.remove.mock.calls.length]).toEqual([1, 0, 0]);

    // A new row, a row gone and a reorder together.
    rerender(<TicketTable state={state('xfeab')} actions={actions} />);
    expect(shown()).toBe('T-x T-f T-e T-a T-b');
  });
});
