import { describe, expect, it } from 'vitest';
import {
  activePreset,
  addressQuery,
  DEFAULT_FILTERS,
  durationText,
  exportFileName,
  filtersFromQuery,
  groups,
  groupValue,
  overText,
  pageNumbers,
  presetDates,
  groupFields,
  readReportTickets,
  resolveField,
  serverQuery,
  slaPercent,
  tabLists,
  type GroupField,
  type ReportFilters,
} from './model';
import { readDefinitions } from '../../custom-fields/customField';

const t = (o: Record<string, unknown>) =>
  readReportTickets([{ id: String(o.id ?? Math.random()), assigned_agent_id: 'a1', ticket_status_name: 'Open', priority: 1, ...o }])[0];
const f = (o: Partial<ReportFilters> = {}): ReportFilters => ({ ...DEFAULT_FILTERS, ...o });
const none = { type: null, product: null };

describe('report lists', () => {
  const tickets = [
    t({ id: 'open', ticket_status_name: 'Open', title: 'Printer jam', contact_name: 'Ada' }),
    t({ id: 'progress', ticket_status_name: 'In Progress' }),
    t({ id: 'closed-breached', ticket_status_name: 'Closed', sla_response_status: 'BREACHED' }),
    t({ id: 'breached', ticket_status_name: 'Open', sla_policy_breached: true, priority: 3 }),
    t({ id: 'free', assigned_agent_id: null, ticket_status_name: 'Waiting', title: 'Refund' }),
    t({ id: 'free-closed', assigned_agent_id: null, ticket_status_name: 'Closed' }),
  ];
  const ids = (list: { id: string }[]) => list.map((x) => x.id);

  it.each([
    ['status open leaves out in-progress, resolved and closed', f({ status: 'open' }), ['open', 'breached', 'free']],
    ['in progress counts as pending', f({ status: 'pending' }), ['open', 'progress', 'breached']],
    ['closed', f({ status: 'closed' }), ['closed-breached', 'free-closed']],
    ['sla_breached is breached and not closed', f({ status: 'sla_breached' }), ['breached']],
    ['agent unassigned', f({ agent: 'unassigned' }), ['free', 'free-closed']],
    ['priority', f({ priority: '3' }), ['breached']],
    ['search over title and contact, trimmed and case-blind', f({ search: '  ADA ' }), ['open']],
  ])('%s', (_, filters, want) => {
    expect(ids(tabLists(tickets, filters, none).filtered)).toEqual(want);
  });

  it('keeps a closed ticket with a breached clock out of every SLA list', () => {
    expect(ids(tabLists(tickets, f(), none).sla_breached)).toEqual(['breached']);
  });

  it('lists every open unassigned ticket on the Unassigned tab whatever the search says', () => {
    const lists = tabLists(tickets, f({ search: 'printer', priority: '3', tab: 'unassigned' }), none);
    expect(ids(lists.filtered)).toEqual([]);
    expect(ids(lists.unassigned)).toEqual(['free']);
  });
});

describe('grouping by custom field', () => {
  const fields: GroupField[] = [
    { id: 'f1', label: 'Product Area', name: 'product_area', options: [{ label: 'Billing', color: '#2563eb' }] },
    { id: 'f2', label: 'Kind', name: 'ticket_kind', options: [] },
  ];

  it('takes the fields from the active definitions, an option without a colour having none', () => {
    const body = {
      success: true,
      data: [
        {
          id: 'f1',
          label: 'Product Area',
          name: 'product_area',
          options: [
            { label: 'Billing', value: 'billing', color: '#2563eb' },
            { label: 'Other', value: 'other' },
          ],
        },
        { label: 'No id' },
      ],
    };
    expect(groupFields(readDefinitions(body))).toEqual([
      {
        id: 'f1',
        label: 'Product Area',
        name: 'product_area',
        options: [
          { label: 'Billing', color: '#2563eb' },
          { label: 'Other', color: '' },
        ],
      },
    ]);
  });

  it('detects the fields by label and name, or takes the chosen one', () => {
    expect(resolveField(fields, 'auto', 'product')?.id).toBe('f1');
    expect(resolveField(fields, 'auto', 'type')).toBeNull();
    expect(resolveField(fields, 'f2', 'type')?.id).toBe('f2');
  });

  it.each([
    ['the automatic names, labels and values trimmed', null, [{ field_label: 'Ticket Type ', display_value: '  Billing ' }], 'Billing'],
    [
      'an exact label before a containing one',
      null,
      [
        { field_label: 'Old type code', display_value: 'X' },
        { field_label: 'type', display_value: 'Y' },
      ],
      'Y',
    ],
    ['a containing label when no exact one', null, [{ field_label: 'Request type', display_value: 'Z' }], 'Z'],
    ['empty values are skipped', null, [{ field_label: 'Type', display_value: '  ' }], 'Unspecified'],
    ['a chosen field matches its label or name', fields[1], [{ field_label: 'ticket_kind', display_value: 'Q' }], 'Q'],
  ])('%s', (_, field, values, want) => {
    expect(groupValue(t({ custom_field_values: values }), field, 'type')).toBe(want);
  });

  it('counts the agent, status and priority scope, by count then value', () => {
    const list = ['B', 'A', 'B', 'C', 'A'].map((v, i) =>
      t({ id: `g${i}`, priority: i === 4 ? 0 : 1, custom_field_values: [{ field_label: 'Type', display_value: v }] }),
    );
    expect(groups(list, f({ search: 'nothing matches', typeFilter: 'C' }), null, 'type')).toEqual([
      { value: 'A', count: 2 },
      { value: 'B', count: 2 },
      { value: 'C', count: 1 },
    ]);
    expect(groups(list, f({ priority: '1' }), null, 'type')).toEqual([
      { value: 'B', count: 2 },
      { value: 'A', count: 1 },
      { value: 'C', count: 1 },
    ]);
  });
});

describe('durations and SLA bars', () => {
  it.each([
    [null, '—'],
    [45, '45m'],
    [60, '1h'],
    [130, '2h 10m'],
    [0, '0m'],
  ])('%s minutes read %s', (m, want) => expect(durationText(m)).toBe(want));

  it('130 elapsed of a 60 target is a full bar, 1h 10m over', () => {
    expect(slaPercent(130, 60)).toBe(100);
    expect(overText(130, 60)).toBe('(+1h 10m over)');
    expect(slaPercent(15, 60)).toBe(25);
    expect(slaPercent(undefined, 60)).toBe(0);
    expect(overText(30, 60)).toBe('');
  });
});

describe('the server query and the address', () => {
  it('sends agent, priority and local day boundaries only when set', () => {
    expect(serverQuery({ agent: 'all', priority: 'all', from: '', to: '' }, 1)).toEqual({ page: 1, limit: 200, filter_type: 'all' });
    expect(serverQuery({ agent: 'unassigned', priority: '0', from: 'nonsense', to: '2026-02-30' }, 2)).toEqual({
      page: 2,
      limit: 200,
      filter_type: 'all',
      priority: 0,
    });
    const q = serverQuery({ agent: 'a9', priority: 'all', from: '2026-03-01', to: '2026-03-31' }, 1);
    expect(q.assigned_agent_id).toBe('a9');
    expect(q.created_after).toBe(new Date(2026, 2, 1, 0, 0, 0).toISOString());
    expect(q.created_before).toBe(new Date(2026, 2, 31, 23, 59, 59).toISOString());
  });

  it('keeps only values that differ from their defaults, and reads them back', () => {
    const filters = f({ agent: 'a1', status: 'closed', from: '2026-01-01', search: 'x', tab: 'unassigned' });
    const q = addressQuery(filters);
    expect(q.toString()).toBe('agent=a1&status=closed&from=2026-01-01');
    expect(addressQuery(f()).toString()).toBe('');
    expect(filtersFromQuery(new URLSearchParams('agent=a1&status=bogus&priority=2&from=01/02/2026&ticketSearch=abc&tab=sla_breached'))).toMatchObject({
      agent: 'a1',
      status: 'all',
      priority: '2',
      from: '',
      search: 'abc',
      tab: 'sla_breached',
    });
  });
});

describe('date presets and paging', () => {
  it('writes UTC calendar dates and finds the preset that matches', () => {
    const now = new Date('2026-05-15T12:00:00Z');
    expect(presetDates('today', now)).toEqual({ from: '2026-05-15', to: '2026-05-15' });
    expect(presetDates('7', now)).toEqual({ from: '2026-05-08', to: '2026-05-15' });
    expect(presetDates('all', now)).toEqual({ from: '', to: '' });
    expect(activePreset('2026-05-08', '2026-05-15', now)).toBe('7');
    expect(activePreset('2026-05-09', '2026-05-15', now)).toBeNull();
    expect(activePreset('', '', now)).toBe('all');
  });

  it.each([
    [1, 1, [1]],
    [1, 7, [1, 2, '…', 7]],
    [4, 7, [1, '…', 3, 4, 5, '…', 7]],
    [7, 7, [1, '…', 6, 7]],
    [2, 3, [1, 2, 3]],
  ])('page %s of %s', (current, last, want) => expect(pageNumbers(current, last)).toEqual(want));

  it('names the export after the tab, the workspace and the UTC day', () => {
    expect(exportFileName('sla_breached', 'northwind', new Date('2026-12-31T23:30:00-02:00'))).toBe('ticket-report-sla_breached-northwind-2027-01-01.xlsx');
  });
});
