import { describe, expect, it } from 'vitest';
import { codeAndName, createdTicketOf, normalizeTicket, priorityLabel } from './ticket';
import { readTicketCounts, effectiveTicketFilter, TICKET_FILTERS, visibleTicketFilters } from './filters';

describe('normalizeTicket', () => {
  const flat = normalizeTicket({
    id: 't1',
    ticket_status_name: 'Open',
    contact_id: 'c1',
    contact_name: 'Ana Ruiz',
    customer_name: 'Acme',
    code: 'AC',
  });

  it('reads status_name and a nested contact like the flat fields', () => {
    const nested = normalizeTicket({
      id: 't1',
      status_name: 'Open',
      contact: { id: 'c1', display_name: 'Ana Ruiz' },
      customer: { id: 'k1', name: 'Acme', code: 'AC' },
    });
    expect(nested.ticket_status_name).toBe(flat.ticket_status_name);
    expect(nested.contact_name).toBe(flat.contact_name);
    expect(nested.contact_id).toBe(flat.contact_id);
    expect(nested.customer_name).toBe('Acme');
    expect(nested.customer_id).toBe('k1');
    expect(nested.code).toBe('AC');
    expect(normalizeTicket({ contact: { name: 'Bo' } }).contact_name).toBe('Bo');
  });

  it('prefers status_name over ticket_status_name', () => {
    expect(normalizeTicket({ status_name: 'Closed', ticket_status_name: 'Open' }).ticket_status_name).toBe('Closed');
  });

  it('fills the defaults of a bare row', () => {
    const t = normalizeTicket({ id: 'x', created_at: '2024-01-01T00:00:00Z' });
    expect(t).toMatchObject({
      assigned_agent_id: null,
      assigned_agent_name: null,
      unread_count: 0,
      created_by_name: 'Unknown',
      last_message_at: null,
      last_message_preview: null,
      activity_at: '2024-01-01T00:00:00Z',
      custom_field_values: [],
    });
    expect(normalizeTicket({ created_by: 'old' }).created_by_name).toBe('old');
  });

  it.each([
    [{ last_message_at: 'L', updated_at: 'U', activity_at: 'A', created_at: 'C' }, 'L'],
    [{ updated_at: 'U', activity_at: 'A', created_at: 'C' }, 'U'],
    [{ activity_at: 'A', created_at: 'C' }, 'A'],
    [{ created_at: 'C' }, 'C'],
  ])('derives activity_at from %o', (row, expected) => {
    expect(normalizeTicket(row).activity_at).toBe(expected);
  });

  it('completes custom field values for display', () => {
    const t = normalizeTicket({
      custom_field_values: [
        { field_definition_id: 'f1', field_label: 'Tier', value: 'gold' },
        { field_definition_id: 'f2', field_label: 'Empty' },
        { field_definition_id: 'f3', value: 'x', display_value: 'Shown', display_color: '#ff0000' },
      ],
    });
    expect(t.custom_field_values.map((v) => [v.display_value, v.display_color])).toEqual([
      ['gold', ''],
      ['', ''],
      ['Shown', '#ff0000'],
    ]);
  });
});

describe('priorityLabel', () => {
  it.each([
    [0, 'Low'],
    [1, 'Medium'],
    [2, 'High'],
    [3, 'Urgent'],
    [undefined, 'Low'],
    [7, 'Low'],
    [-1, 'Low'],
  ])('%s reads %s', (p, label) => expect(priorityLabel(p)).toBe(label));
});

describe('readTicketCounts', () => {
  it('reads snake, filter and camel keys, nested data, and defaults to 0', () => {
    const counts = readTicketCounts({ data: { data: { my_tickets: 3, New: 2, waitingCustomer: 5, participantTickets: 1 } } });
    expect(counts.MyTickets).toBe(3);
    expect(counts.New).toBe(2);
    expect(counts.WaitingCustomer).toBe(5);
    expect(counts.ParticipantTickets).toBe(1);
    expect(counts.Closed).toBe(0);
  });

  it('takes the snake-case key before the others', () => {
    expect(readTicketCounts({ data: { all_active: 4, AllActive: 9 } }).AllActive).toBe(4);
  });

  it('reads 0 for every filter of an empty or malformed answer', () => {
    const counts = readTicketCounts(null);
    expect(TICKET_FILTERS.every((f) => counts[f.key] === 0)).toBe(true);
  });
});

describe('filters', () => {
  it('hides organization-wide filters and falls back to My Tickets without the right', () => {
    expect(visibleTicketFilters(false).map((f) => f.key)).not.toContain('AllTickets');
    expect(visibleTicketFilters(true).at(-1)?.key).toBe('AllTickets');
    expect(effectiveTicketFilter('AllTickets', false).key).toBe('MyTickets');
    // Not yet known: keep the URL's choice until the check answers.
    expect(effectiveTicketFilter('AllTickets', undefined).filterType).toBe('all');
    expect(effectiveTicketFilter('nonsense', true).key).toBe('MyTickets');
    expect(effectiveTicketFilter('Open', false).filterType).toBe('open_status');
  });
});

describe('codeAndName', () => {
  it.each([
    ['AC-1', 'Acme', 'AC-1 - Acme'],
    ['', 'Ravi Menon', 'Ravi Menon'],
    [null, 'Ravi Menon', 'Ravi Menon'],
    ['  ', 'Ravi Menon', 'Ravi Menon'],
  ])('reads code %j and name %j as %j', (code, name, shown) => expect(codeAndName(code, name)).toBe(shown));
});

describe('createdTicketOf', () => {
  it.each([
    [{ id: 't-9' }, 't-9'],
    [{ id: 42 }, '42'],
    [{ id: null }, ''],
    [{}, ''],
    [null, ''],
    ['t-9', ''],
  ])('reads the id of %j as %j', (data, id) => expect(createdTicketOf(data).id).toBe(id));
});
