import { describe, expect, it } from 'vitest';
import { normalizeTicket } from '../ticket';
import {
  applyMessageEvent,
  cardRelativeTime,
  compactRelativeTime,
  copyText,
  displayStatus,
  fullPagePath,
  initials,
  previewLine,
  readUrl,
  tableRelativeTime,
} from './model';

const NOW = Date.parse('2024-06-01T12:00:00Z');
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();

describe('display status', () => {
  it.each([
    [{ ticket_status_name: 'Open', assigned_agent_id: 'a1' }, 'MyTickets', [], 'In Progress'],
    [{ ticket_status_name: 'open', assigned_agent_id: 'a1' }, 'Open', [], 'open'],
    [{ ticket_status_name: 'Open', assigned_agent_id: 'a1' }, 'Recently', ['OPEN'], 'Open'],
    [{ ticket_status_name: 'Open', assigned_agent_id: null }, 'MyTickets', [], 'Open'],
    [{ ticket_status_name: '', assigned_agent_id: 'a1' }, 'MyTickets', [], 'Open'],
    [{ ticket_status_name: 'Pending', assigned_agent_id: 'a1' }, 'MyTickets', [], 'Pending'],
  ] as const)('%o under %s reads %s', (t, filter, chosen, expected) => {
    expect(displayStatus(t, filter, chosen)).toBe(expected);
  });
});

describe('relative times', () => {
  it.each([
    [30, 'Just now', '30 seconds ago', '30s'],
    [60, '1 minute ago', '1 minute ago', '1m'],
    [5 * 60, '5 minutes ago', '5 minutes ago', '5m'],
    [3 * 86400, '3 days ago', '3 days ago', '3d'],
    [14 * 86400, '14 days ago', '2 weeks ago', '2w'],
    [40 * 86400, '1 month ago', '1 month ago', '1mo'],
    [400 * 86400, '1 year ago', '1 year ago', '1y'],
  ])('%i s', (s, table, card, compact) => {
    expect(tableRelativeTime(ago(s), NOW)).toBe(table);
    expect(cardRelativeTime(ago(s), NOW)).toBe(card);
    expect(compactRelativeTime(ago(s), NOW)).toBe(compact);
  });

  it('gives nothing for an empty or invalid time', () => {
    expect(cardRelativeTime('', NOW)).toBe('');
    expect(compactRelativeTime('soon', NOW)).toBe('');
  });
});

describe('the address', () => {
  it('reads statuses under either name and ignores unknown filters and bad pages', () => {
    expect(readUrl('filter=Nope&page=0&ticket_status_id=a,b')).toMatchObject({ filter: 'MyTickets', page: 1, statusIds: ['a', 'b'] });
    expect(readUrl('filter=Closed&page=4&sla_nearing=any&sla_nearing_minutes=30')).toMatchObject({
      filter: 'Closed',
      page: 4,
      slaNearingMinutes: 30,
      opensAdvanced: true,
    });
  });
});

describe('row menu', () => {
  it('copies the present lines in order', () => {
    const t = normalizeTicket({ id: 'x', ticket_number: 'T-1', title: 'Broken', priority: 2, contact_name: 'Ann', sla_policy_name: 'Gold' });
    expect(copyText(t, 'In Progress')).toBe(
      ['Ticket: T-1', 'Title: Broken', 'Status: In Progress', 'Priority: High', 'Contact: Ann', 'SLA: Gold', 'Created By: Unknown'].join('\n'),
    );
  });

  it('builds the full page link with form encoding', () => {
    const t = normalizeTicket({ id: 'id 1', ticket_number: 'T-1', title: 'A & B' });
    const url = new URL(fullPagePath('acme', t, 'Open', '/acme/tickets?filter=Open&page=2'), 'http://x');
    expect(url.pathname).toBe('/acme/tickets/id%201');
    expect(Object.fromEntries(url.searchParams)).toEqual({ title: 'A & B', number: 'T-1', status: 'Open', from: '/acme/tickets?filter=Open&page=2' });
    expect(url.search).toContain('title=A+%26+B');
  });

  it('makes initials from the first two words', () => {
    expect(initials('ada lovelace byron')).toBe('AL');
    expect(initials('  ')).toBe('#');
  });
});

describe('copy without a priority', () => {
  it.each([
    [undefined, false],
    [null, false],
    [0, true],
    [2, true],
  ])('priority %j writes a Priority line: %s', (priority, line) => {
    const t = normalizeTicket({ id: 'a', ticket_number: 'T-1', priority });
    expect(copyText(t, 'Open').includes('Priority:')).toBe(line);
  });
});

describe('a live message on a row', () => {
  const row = normalizeTicket({ id: 'a', last_message_preview: 'Old words', last_message_sender_name: 'Noah Adams' });
  it.each([
    [{ ticket_id: 'a', preview: 'On my way', sender_name: 'Ravi Menon' }, 'Ravi Menon: On my way'],
    [{ ticket_id: 'a', preview: 'On my way' }, 'On my way'],
    [{ ticket_id: 'a', unread_count: 3 }, 'Noah Adams: Old words'],
  ])('%j reads %j', (data, shown) => {
    expect(previewLine(applyMessageEvent([row], data, false, '2024-06-01T12:00:00Z')![0])).toBe(shown);
  });
});
