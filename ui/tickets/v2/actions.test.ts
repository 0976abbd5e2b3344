import { describe, expect, it } from 'vitest';
import { COMMANDS, commandForKey, registryEntries } from './actions';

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
    [['x', { altKey: true }], undefined],
    [['q'], undefined],
  ] as const)('%j runs %s', ([key, mods], id) => expect(press(key, mods)).toBe(id));
});

describe('the command table', () => {
  it('gives every command its own keys', () => {
    const keys = COMMANDS.flatMap((c) => c.keys);
    expect(new Set(keys).size).toBe(keys.length);
  });
  it('lists the commands in the registry as runs of this screen', () => {
    const entry = registryEntries().find((a) => a.id === 'tickets-v2.snooze30')!;
    expect(entry).toMatchObject({ title: 'Snooze 30 min', path: 'tickets-v2?run=snooze30' });
  });
});
