import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createElement } from 'react';
import { act, render, screen, within } from '@testing-library/react';
import { bindCommand, findActions, registerActions } from '../../shell/actions/registry';
import { startShortcuts } from '../../shell/actions/shortcuts';
import { ShortcutsDialog } from '../../shell/actions/ShortcutsDialog';
import { COMMANDS, commandForKey, listenForKeys, registryEntries, type CommandId } from './actions';

describe('keys', () => {
  const press = (key: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey', boolean>> = {}) =>
    commandForKey({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods })?.id;
  it.each([
    [['k', { ctrlKey: true }], 'palette'],
    [['K', { metaKey: true }], 'palette'],
    [['k'], 'prev'],
    [['ArrowUp'], 'prev'],
    [['j'], 'next'],
    [['x'], 'select'],
    [['X', { shiftKey: true }], 'bulk'],
    [['w', { ctrlKey: true }], 'closeTab'],
    [['*', { shiftKey: true }], 'star'],
    [['Escape'], 'escape'],
    [['Enter'], 'open'],
    [['o'], 'openFull'],
    [['4'], 'viewKanban'],
    [['N', { shiftKey: true }], 'prevPage'],
    // Caps Lock prints "X" without Shift: neither x nor Shift+X.
    [['X'], undefined],
    [['x', { altKey: true }], undefined],
    [['k', { ctrlKey: true, shiftKey: true }], undefined],
    [['q'], undefined],
  ] as const)('%j runs %s', ([key, mods], id) => expect(press(key, mods)).toBe(id));
});

describe('the command table', () => {
  it('gives every command its own keys', () => {
    const keys = COMMANDS.flatMap((c) => c.keys);
    expect(new Set(keys).size).toBe(keys.length);
  });
  it('is in the registry with its keys, and the palette runs a command on the screen', () => {
    const run = vi.fn();
    const off = registerActions(registryEntries(run));
    try {
      const [hit] = findActions('snooze 30');
      expect(hit).toMatchObject({ id: 'tickets-v2.snooze30', title: 'Snooze 30 min', keys: ['s'], scope: 'tickets-v2', path: '' });
      hit.run!();
      expect(run).toHaveBeenCalledWith('snooze30');
    } finally {
      off();
    }
    expect(findActions('snooze 30')).toEqual([]);
  });
});

describe('the shortcuts dialog', () => {
  it('lists the workspace keys while the workspace has them registered, and not after', () => {
    render(createElement(ShortcutsDialog, { open: true, onOpenChange: () => {} }));
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    expect(within(dialog).queryByRole('region', { name: 'Ticket workspace' })).toBeNull();
    let off = () => {};
    act(() => {
      off = registerActions(registryEntries(() => {}));
    });
    const group = within(dialog).getByRole('region', { name: 'Ticket workspace' });
    const keysOf = (title: string) => [...within(group).getByText(title).closest('li')!.querySelectorAll('kbd')].map((k) => k.textContent);
    expect(keysOf('Next ticket')).toEqual(['J', '↓']);
    expect(keysOf('Bulk select')).toEqual(['Shift+X']);
    expect(keysOf('Close tab')).toEqual(['Ctrl+W']);
    act(() => off());
    expect(within(dialog).queryByRole('region', { name: 'Ticket workspace' })).toBeNull();
  });
});

describe('a key press on the workspace', () => {
  let stops: Array<() => void> = [];
  let row: HTMLElement;
  beforeEach(() => {
    row = document.createElement('div');
    row.dataset.rowId = 't1';
    row.tabIndex = 0;
    document.body.append(row);
  });
  afterEach(() => {
    for (const stop of stops.reverse()) stop();
    stops = [];
    row.remove();
  });

  /** The workspace as it is mounted inside the application: its entries, its listener, the one dispatcher. */
  function mount(done: (id: CommandId) => boolean) {
    const ran = vi.fn(done);
    stops.push(startShortcuts(window), registerActions(registryEntries((id) => ran(id))), listenForKeys(ran));
    return ran;
  }
  const press = (key: string, mods: KeyboardEventInit = {}) =>
    row.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods }));

  it.each([
    ['a command that acts', 'x', {}, true, 'select'],
    ['a command with nothing to act on', 'e', {}, false, 'edit'],
    ['its Ctrl+K, over the application palette', 'k', { ctrlKey: true }, true, 'palette'],
  ] as const)('runs %s exactly once', (_, key, mods, acts, id) => {
    const appSearch = vi.fn();
    stops.push(bindCommand('app.search', appSearch));
    const ran = mount(() => acts);
    press(key, mods);
    expect(ran.mock.calls).toEqual([[id]]);
    expect(appSearch).not.toHaveBeenCalled();
  });

  it("hands a key it acts on to none of the ticket list's commands, even one still bound", () => {
    const list = { next: vi.fn(), close: vi.fn(), assign: vi.fn() };
    stops.push(bindCommand('list.next', list.next), bindCommand('list.close', list.close), bindCommand('list.assign', list.assign));
    const ran = mount(() => true);
    for (const key of ['j', 'e', 'a']) press(key);
    expect(ran.mock.calls).toEqual([['next'], ['edit'], ['bulkAction']]);
    for (const fn of Object.values(list)) expect(fn).not.toHaveBeenCalled();
  });
});
