import { describe, expect, it } from 'vitest';
import { findActions, listActions, registerActions } from './registry';

describe('action registry', () => {
  it.each([
    ['settings', ['Ticket settings', 'Saved replies']],
    ['sla', ['SLA policies']],
    ['new ticket', ['New ticket']],
    ['TICK', ['Tickets', 'Ticket statuses', 'Ticket settings', 'Ticket report', 'New ticket']],
    ['   ', []],
    ['p', []],
    ['ice', []],
    ['nothing like it', []],
  ])('finds %j', (query, titles) => expect(findActions(query).map((a) => a.title)).toEqual(titles));

  it('takes actions away again', () => {
    const off = registerActions([{ id: 'x.test', title: 'Test screen', keywords: [], path: 'x' }]);
    expect(findActions('test screen')).toHaveLength(1);
    off();
    expect(listActions().some((a) => a.id === 'x.test')).toBe(false);
  });
});
