import { describe, expect, it } from 'vitest';
import { entryLabel, initials, normalizeContact, normalizeOverview, otherEnd, pickerLabel, priorityName, readContactPage, safeReturnPath } from './contact';

describe('list answers', () => {
  it.each([
    ['rows under data.items with totalPages', { data: { items: [{ id: 'a' }], pagination: { total: 31, totalPages: 4 } } }, 1, 31, 4],
    [
      'rows under data.data.items with total_pages',
      { data: { data: { items: [{ id: 'a' }, { id: 'b' }], pagination: { total: 12, total_pages: 2 } } } },
      2,
      12,
      2,
    ],
    ['no page count: worked out from the total', { data: { items: [{ id: 'a' }], pagination: { total: 21 } } }, 1, 21, 3],
    ['an empty total still has one page', { data: { items: [], pagination: { total: 0 } } }, 0, 0, 1],
    ['no list at all', {}, 0, 0, 1],
  ])('%s', (_what, body, rows, total, pages) => {
    const p = readContactPage(body, 10);
    expect(p.items).toHaveLength(rows);
    expect(p.total).toBe(total);
    expect(p.totalPages).toBe(pages);
  });
});

describe('display rules', () => {
  it.each([
    ['Maya Novak', 'MN'],
    ['maya de la cruz', 'MD'],
    ['  Cher  ', 'C'],
    ['', '?'],
    [undefined, '?'],
  ])('initials of %j are %s', (name, expected) => expect(initials(name)).toBe(expected));

  it.each([
    [0, 'Low'],
    [1, 'Medium'],
    [2, 'High'],
    [3, 'Urgent'],
    ['2', 'High'],
    [4, 'Unknown'],
    [null, 'Unknown'],
  ])('priority %j reads %s', (p, name) => expect(priorityName(p)).toBe(name));

  it('labels picker entries with the code and the display name, else the name', () => {
    expect(pickerLabel({ code: 'CUST-00003', display_name: 'Cobalt Health' })).toBe('CUST-00003 - Cobalt Health');
    expect(pickerLabel({ code: 'CUST-00004', display_name: '', name: 'Delta' })).toBe('CUST-00004 - Delta');
  });

  it.each([
    ['/northwind/contacts?page=2&q=ann', '/northwind/contacts?page=2&q=ann'],
    ['https://elsewhere.example/', null],
    ['//elsewhere.example/x', null],
    ['/\\elsewhere.example', null],
    ['javascript:alert(1)', null],
    ['', null],
  ])('return path %j leads to %j', (from, to) => expect(safeReturnPath(from)).toBe(to));
});

describe('records', () => {
  it('reads nested currency and payment terms and the entry labels in all their forms', () => {
    const c = normalizeContact({
      id: 'c1',
      type: '0',
      currency: { id: 'eur' },
      payment_terms: { id: 'net30' },
      emails: [{ email: 'a@x.example', is_primary: true, attribute_label: { id: 'w', name: 'Work' } }, 'junk'],
      phone_numbers: [{ number: '+44 1', attribute_value: { id: 'm', name: 'Mobile' } }],
    });
    expect(c).toMatchObject({ id: 'c1', type: 0, currency_id: 'eur', payment_terms_id: 'net30', addresses: [] });
    expect(c.emails).toHaveLength(1);
    expect(entryLabel(c.emails[0])).toBe('Work');
    expect(entryLabel(c.phone_numbers[0])).toBe('Mobile');
    expect(c.phone_numbers[0].is_primary).toBe(false);
  });

  it('fills missing overview figures and accepts Description', () => {
    const o = normalizeOverview({ display_name: 'Ann', recent_tickets: [{ id: 't1', Description: 'Printer' }] });
    expect(o.stats).toEqual({ total_tickets: 0, open_tickets: 0, bugs_raised: 0, last_activity: '-' });
    expect(o.recent_tickets[0].description).toBe('Printer');
  });

  it('finds the other end of an association from either side', () => {
    expect(otherEnd({ contact_id: 'a', associated_id: 'b' }, 'a')).toBe('b');
    expect(otherEnd({ contact_id: 'a', associated_id: 'b' }, 'b')).toBe('a');
  });
});
