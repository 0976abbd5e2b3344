import { describe, expect, it } from 'vitest';
import { checkStatusForm, parseOrderNumber, readStatus, readStatusPage, systemStateLabel } from './status';

const ROWS = [
  { id: 's1', name: 'New', order_number: 1, system_status: 0, status_name: 'Open' },
  { id: 's2', name: 'Working', order_number: 2, system_status: 1, status_name: 'In Progress' },
];

describe('status rules', () => {
  it.each(['0', '-3', 'abc', '', '1.5'])('refuses the order number %j', (v) => {
    expect(parseOrderNumber(v)).toBeUndefined();
    expect(checkStatusForm({ name: 'x', systemStatus: '1', orderNumber: v }, [])).toEqual({
      ok: false,
      warning: 'Order number must be 1 or higher',
    });
  });

  it('checks name, then order, then state, and flags an order used by another row only', () => {
    expect(checkStatusForm({ name: ' ', systemStatus: '', orderNumber: '0' }, [])).toMatchObject({ warning: 'Name is required' });
    expect(checkStatusForm({ name: 'x', systemStatus: '', orderNumber: '3' }, [])).toMatchObject({ warning: 'Status is required' });
    const rows = ROWS.map((r) => ({ ...r }));
    expect(checkStatusForm({ name: 'x', systemStatus: '1', orderNumber: '2' }, rows)).toMatchObject({ ok: true, orderTaken: true });
    expect(checkStatusForm({ id: 's2', name: 'x', systemStatus: '1', orderNumber: '2' }, rows)).toMatchObject({ ok: true, orderTaken: false });
  });

  it.each([
    [{ data: { items: ROWS, pagination: { total: 25, totalPages: 3 } } }, 2, 25, 3],
    [{ data: { data: { items: ROWS, pagination: { total: 12 } } } }, 2, 12, 2],
    [{ data: ROWS, total: 31 }, 2, 31, 4],
    [{ data: { items: [] } }, 0, 0, 1],
  ])('reads the list answer %#', (body, count, total, pages) => {
    const read = readStatusPage(body);
    expect([read.items.length, read.total, read.totalPages]).toEqual([count, total, pages]);
  });
});

describe('status records', () => {
  it('reads a get answer from data or the body itself', () => {
    expect(readStatus({ success: true, data: { id: 'a', name: 'X', order_number: '3' } })).toMatchObject({ id: 'a', name: 'X', order_number: 3 });
    expect(readStatus({ id: 'b', name: 'Y' })).toMatchObject({ id: 'b', name: 'Y' });
  });

  it('labels the five system states', () => {
    expect([0, 1, 2, 3, 4, 5, null].map(systemStateLabel)).toEqual(['Open', 'In Progress', 'Waiting for Customer', 'Resolved', 'Closed', undefined, undefined]);
  });
});
