import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bindCommand, type AppAction } from './registry';
import { commandFor, isTyping, keyMatches, startShortcuts } from './shortcuts';

const command = (id: string, keys: string[], extra: Partial<AppAction> = {}): AppAction => ({
  id,
  title: id,
  keywords: [],
  path: '',
  keys,
  run: vi.fn(),
  ...extra,
});

function press(target: Element, key: string, mods: Partial<Pick<KeyboardEvent, 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>> = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
  // The dispatcher reads the target the way the window's listener sees it.
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

let host: HTMLElement;
beforeEach(() => {
  host = document.createElement('div');
  host.innerHTML = `
    <input id="text" /><input id="box" type="checkbox" /><textarea id="area"></textarea>
    <select id="pick"><option>x</option></select>
    <div id="edit" contenteditable="true"><b id="inEdit">x</b></div>
    <button id="button">b</button>
    <table><tbody><tr id="row" tabindex="0"><td>1</td></tr></tbody></table>
    <div role="dialog"><p id="inDialog" tabindex="-1">d</p></div>
    <div role="menu"><div id="inMenu" role="menuitem" tabindex="-1">m</div></div>
    <article id="ticket"><p id="inTicket" tabindex="-1">t</p></article>`;
  document.body.append(host);
});
afterEach(() => host.remove());

const el = (id: string) => document.getElementById(id)!;
const j = command('next', ['j', 'ArrowDown']);
const help = command('help', ['?']);
const enter = command('open', ['Enter']);
const search = command('search', ['Mod+K'], { whileTyping: true });
const list = [j, help, enter, search];

describe('the shortcut dispatcher', () => {
  it.each([
    ['a plain key on the page', 'row', 'j', {}, 'next'],
    ['an arrow on the page', 'row', 'ArrowDown', {}, 'next'],
    ['"?" with the Shift it needs', 'row', '?', { shiftKey: true }, 'help'],
    ['a key on a check box', 'box', 'j', {}, 'next'],
    ['typing in an input', 'text', 'j', {}, null],
    ['typing in a text area', 'area', 'j', {}, null],
    ['a key in a select', 'pick', 'j', {}, null],
    ['typing in an editable element', 'inEdit', 'j', {}, null],
    ['with Ctrl', 'row', 'j', { ctrlKey: true }, null],
    ['with ⌘', 'row', 'j', { metaKey: true }, null],
    ['with Alt', 'row', 'j', { altKey: true }, null],
    ['Shift+J is not j', 'row', 'J', { shiftKey: true }, null],
    ['Shift+ArrowDown (selection) is not ArrowDown', 'row', 'ArrowDown', { shiftKey: true }, null],
    ['an unknown key', 'row', 'q', {}, null],
    ['inside a dialog', 'inDialog', 'j', {}, null],
    ['inside a menu', 'inMenu', 'ArrowDown', {}, null],
    ['Enter on a button presses the button', 'button', 'Enter', {}, null],
    ['Enter on a row', 'row', 'Enter', {}, 'open'],
    ['Ctrl+K while typing', 'text', 'k', { ctrlKey: true }, 'search'],
    ['⌘K inside a dialog', 'inDialog', 'k', { metaKey: true }, 'search'],
    ['Ctrl+Shift+K', 'row', 'K', { ctrlKey: true, shiftKey: true }, null],
  ] as const)('%s → %s', (_, target, key, mods, expected) => {
    expect(commandFor(press(el(target), key, mods), list)?.id ?? null).toBe(expected);
  });

  it('leaves alone a key press already handled, one being composed, and commands that cannot run here', () => {
    const handled = press(el('row'), 'j');
    handled.preventDefault();
    expect(commandFor(handled, list)).toBeNull();
    const composing = press(el('row'), 'j');
    Object.defineProperty(composing, 'isComposing', { value: true });
    expect(commandFor(composing, list)).toBeNull();
    expect(commandFor(press(el('row'), 'j'), [command('known only', ['j'], { run: undefined })])).toBeNull();
  });

  it("gives a key to the command of the place the focus is in, and to the page's elsewhere", () => {
    const listClose = command('list.close', ['e']);
    const ticketClose = command('ticket.close', ['e'], { within: () => el('ticket') });
    const both = [listClose, ticketClose];
    expect(commandFor(press(el('inTicket'), 'e'), both)?.id).toBe('ticket.close');
    expect(commandFor(press(el('row'), 'e'), both)?.id).toBe('list.close');
    expect(commandFor(press(document.body, 'e'), both)?.id).toBe('list.close');
    const when = command('guarded', ['e'], { when: (e) => !(e.target as Element).closest('#ticket') });
    expect(commandFor(press(el('inTicket'), 'e'), [when])).toBeNull();
  });

  it('runs a bound command of the registry once, takes its key from the page, and lets it go when unbound', () => {
    const stop = startShortcuts();
    const run = vi.fn();
    // The definition alone is known but does nothing.
    expect(el('row').dispatchEvent(new KeyboardEvent('keydown', { key: '?', bubbles: true, cancelable: true }))).toBe(true);
    const unbind = bindCommand('app.shortcuts', run);
    const event = new KeyboardEvent('keydown', { key: '?', shiftKey: true, bubbles: true, cancelable: true });
    el('row').dispatchEvent(event);
    expect(run).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
    unbind();
    el('row').dispatchEvent(new KeyboardEvent('keydown', { key: '?', bubbles: true }));
    stop();
    expect(run).toHaveBeenCalledTimes(1);
  });
});

describe('typing', () => {
  it.each([
    ['text', true],
    ['area', true],
    ['inEdit', true],
    ['box', false],
    ['button', false],
    ['row', false],
  ])('%s → %s', (id, typing) => expect(isTyping(el(id))).toBe(typing));

  it('reads the keys people write', () => {
    expect(keyMatches(press(el('row'), 'k', { metaKey: true }), 'Mod+K')).toBe(true);
    expect(keyMatches(press(el('row'), 'k', { ctrlKey: true, altKey: true }), 'Mod+K')).toBe(false);
    expect(keyMatches(press(el('row'), 'Enter'), 'Enter')).toBe(true);
  });
});
