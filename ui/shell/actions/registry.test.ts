import { describe, expect, it } from 'vitest';
import { bindCommand, findActions, getAction, keyLabel, listActions, registerActions } from './registry';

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

  it('offers a command in the palette only while a screen has bound it, with its keys', () => {
    expect(findActions('close ticket')).toEqual([]);
    const run = () => {};
    const unbind = bindCommand('list.close', run);
    expect(findActions('close ticket').map((a) => [a.title, a.keys, a.run])).toEqual([['Close ticket', ['e'], run]]);
    unbind();
    // The definition comes back with its keys for the shortcuts dialog, without a run.
    expect(getAction('list.close')).toMatchObject({ title: 'Close ticket', keys: ['e'], scope: 'ticket-list' });
    expect(getAction('list.close')?.run).toBeUndefined();
    expect(findActions('close ticket')).toEqual([]);
  });

  it('keeps every binding of an id, the latest on top, whichever goes first', () => {
    const first = () => {};
    const second = () => {};
    const a = bindCommand('ticket.close', first);
    const b = bindCommand('ticket.close', second);
    expect(getAction('ticket.close')?.run).toBe(second);
    a();
    expect(getAction('ticket.close')?.run).toBe(second);
    b();
    expect(getAction('ticket.close')?.run).toBeUndefined();
  });

  it.each([
    ['j', 'J'],
    ['?', '?'],
    ['ArrowDown', '↓'],
    ['Enter', 'Enter'],
    ['Escape', 'Esc'],
    ['Mod+K', 'Ctrl+K'],
    ['Shift+X', 'Shift+X'],
  ])('reads %s as %s', (key, label) => expect(keyLabel(key)).toBe(label));
});
