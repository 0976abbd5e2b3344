import { describe, expect, it } from 'vitest';
import {
  ageText,
  agentName,
  countLine,
  durationText,
  filterRecent,
  firstName,
  greeting,
  monthBarHeight,
  overText,
  pageButtons,
  pageCount,
  priorityColor,
  rangeText,
  statusColor,
  statusShares,
  ticketDate,
} from './format';
import { reasonLink, ticketListLink } from './links';
import type { RecentTicket } from './record';

const ticket = (n: number, over: Partial<RecentTicket> = {}): RecentTicket => ({
  id: `t${n}`,
  ticket_number: `NW-${1000 + n}`,
  title: `Ticket ${n}`,
  status_name: 'Open',
  priority: 'low',
  created_at: '2025-03-04T10:00:00Z',
  agent_name: '',
  ...over,
});

describe('dashboard formatting', () => {
  it.each([
    [125, '2h 5m'],
    [120, '2h'],
    [0, '—'],
    [-3, '—'],
    [45.4, '45m'],
    [119.7, '2h'],
  ])('writes %s minutes as %s', (minutes, text) => expect(durationText(minutes)).toBe(text));

  it.each([
    [1500, '1d over'],
    [90, '2h over'],
    [45, '45m over'],
    [1440, '1d over'],
  ])('writes %s minutes over an SLA as %s', (minutes, text) => expect(overText(minutes)).toBe(text));

  it.each([
    [50, '2 days'],
    [47.4, '47h'],
  ])('writes an age of %s hours as %s', (hours, text) => expect(ageText(hours)).toBe(text));

  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
  ])('greets at %s o’clock with %s', (hour, text) => expect(greeting(hour)).toBe(text));

  it('names the agent from name, else username, else e-mail; the compact greeting takes the first word', () => {
    expect(agentName({ name: 'Ada Lovelace', username: 'ada' })).toBe('Ada Lovelace');
    expect(agentName({ name: '', username: 'ada', email: 'a@x' })).toBe('ada');
    expect(agentName({ email: 'a@x' })).toBe('a@x');
    expect(agentName(null)).toBe('');
    expect(firstName('Ada Lovelace')).toBe('Ada');
    expect(firstName('')).toBe('there');
  });

  it('colours statuses and priorities by name', () => {
    expect(['Closed', 'Resolved', 'In Progress', 'Waiting'].map(statusColor)).toEqual(['grey', 'green', 'blue', 'violet']);
    expect(['urgent', 'high', 'medium', 'low', ''].map(priorityColor)).toEqual(['red', 'orange', 'amber', 'green', 'green']);
  });

  it('shows a missing or unreadable date as a dash', () => {
    expect(ticketDate('')).toBe('—');
    expect(ticketDate('not a date')).toBe('—');
    expect(ticketDate('2025-03-04T10:00:00Z', 'en-US')).toBe('Mar 4, 2025');
  });

  it('sizes month bars against the largest count, never below 4 px, and survives an all-zero chart', () => {
    expect(monthBarHeight(10, 10)).toBe(120);
    expect(monthBarHeight(5, 10)).toBe(60);
    expect(monthBarHeight(0, 10)).toBe(4);
    expect(monthBarHeight(0, 0)).toBe(4);
  });

  it('shares the three status counts out of at least 1', () => {
    expect(statusShares(1, 1, 2)).toEqual([25, 25, 50]);
    expect(statusShares(0, 0, 0)).toEqual([0, 0, 0]);
  });
});

describe('recent tickets', () => {
  it('pages 17 matching tickets into three pages; page 2 reads 9–16 of 17', () => {
    expect(pageCount(17)).toBe(3);
    expect(rangeText(2, 17)).toBe('9–16 of 17');
    expect(rangeText(3, 17)).toBe('17–17 of 17');
  });

  it('shows the first, the last, the neighbours and gaps two away', () => {
    expect(pageButtons(5, 10)).toEqual([1, 'gap', 4, 5, 6, 'gap', 10]);
    expect(pageButtons(1, 3)).toEqual([1, 2, 3]);
    expect(pageButtons(1, 10)).toEqual([1, 2, 'gap', 10]);
  });

  it('filters by text in title or number, status within the name and exact priority, ignoring case', () => {
    const list = [
      ticket(1, { title: 'Printer jam', status_name: 'In Progress', priority: 'high' }),
      ticket(2, { title: 'Refund', status_name: 'Closed', priority: 'HIGH' }),
      ticket(3, { title: 'Login', status_name: 'Open', priority: 'urgent' }),
    ];
    expect(filterRecent(list, '', 'progress', 'all').map((t) => t.id)).toEqual(['t1']);
    expect(filterRecent(list, 'PRINT', 'all', 'all').map((t) => t.id)).toEqual(['t1']);
    expect(filterRecent(list, 'nw-1003', 'all', 'all').map((t) => t.id)).toEqual(['t3']);
    expect(filterRecent(list, '', 'all', 'high').map((t) => t.id)).toEqual(['t1', 't2']);
    expect(filterRecent(list, 're', 'closed', 'high').map((t) => t.id)).toEqual(['t2']);
    expect(countLine(1)).toBe('1 ticket found');
    expect(countLine(0)).toBe('0 tickets found');
  });
});

describe('ticket list links', () => {
  it.each([
    ['organization', { key: 'unassigned', filter: 'New' }, '/acme/tickets?filter=New&sla_breached=all'],
    ['organization', { key: 'resolution_overdue', filter: 'Pending' }, '/acme/tickets?filter=AllActive&sla_breached=all'],
    ['mine', { key: 'no_first_response', filter: 'Open' }, '/acme/tickets?filter=Open&sla_breached=any'],
    ['mine', { key: 'unassigned', filter: 'New' }, '/acme/tickets?filter=New&sla_breached=all'],
  ])('in the %s scope a reason %o links to %s', (scope, reason, href) => expect(reasonLink('acme', scope, reason)).toBe(href));

  it('carries the nearing condition and encodes the nickname', () => {
    expect(ticketListLink('a b', 'Pending', { sla_nearing: 'any' })).toBe('/a%20b/tickets?filter=Pending&sla_nearing=any');
  });
});
