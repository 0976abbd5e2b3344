// One key listener for the whole workspace: a key press runs the registered command
// whose keys match, unless the user is typing or a widget of its own takes the key.
import { listActions, type AppAction } from './registry';

const TEXT_INPUTS = new Set(['', 'text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'datetime-local', 'time', 'month', 'week']);

/** True while the key goes into a text: an input, a text area, a select or an editable element. */
export function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement) return TEXT_INPUTS.has(target.type);
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  // jsdom does not work out isContentEditable; the attribute says the same.
  if (target.closest('[contenteditable]:not([contenteditable="false"])')) return true;
  return !!target.closest('[role="textbox"], [role="searchbox"], [role="combobox"]');
}

// Widgets that move with keys of their own (and dialogs, which have their own commands).
const OWN_KEYS =
  '[role="dialog"], [role="alertdialog"], [role="menu"], [role="menubar"], [role="listbox"], [role="tablist"], [role="grid"], [role="tree"], [role="radiogroup"], [role="slider"]';
// Enter on these does what the element does.
const ACTIVATES =
  'button, a[href], summary, input, select, textarea, [role="button"], [role="link"], [role="tab"], [role="option"], [role="menuitem"], [role="switch"], [role="checkbox"]';

/** Whether a key press is this key: "j", "?", "Enter", "ArrowDown", "Shift+X", "Mod+K" (Ctrl or ⌘). */
export function keyMatches(event: KeyboardEvent, key: string): boolean {
  const parts = key.split('+');
  const base = parts[parts.length - 1];
  if (parts.includes('Mod')) {
    return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === base.toLowerCase();
  }
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  // "Shift+X" is held Shift, not Caps Lock, which prints "X" too.
  if (parts.includes('Shift') && !event.shiftKey) return false;
  // A printed character carries its own Shift ("?" and "J" differ from "/" and "j").
  if (base.length === 1) return event.key === base;
  return !event.shiftKey && event.key === base;
}

function inside(el: Element | null | undefined, target: EventTarget | null): boolean {
  return !!el && target instanceof Node && el.contains(target);
}

/** The command a key press runs, or null. */
export function commandFor(event: KeyboardEvent, list: AppAction[] = listActions()): AppAction | null {
  if (event.defaultPrevented || event.isComposing) return null;
  const target = event.target;
  const typing = isTyping(target);
  const owned = target instanceof Element && !!target.closest(OWN_KEYS);
  const activates = target instanceof Element && !!target.closest(ACTIVATES);
  const found: Array<{ action: AppAction; scoped: Element | null }> = [];
  for (const action of list) {
    if (!action.run || action.ownKeys || !action.keys?.some((k) => keyMatches(event, k))) continue;
    if ((typing || owned) && !action.whileTyping) continue;
    if (activates && (event.key === 'Enter' || event.key === ' ') && !action.whileTyping) continue;
    const scoped = action.within ? action.within() : null;
    if (action.within && !inside(scoped, target)) continue;
    if (action.when && !action.when(event)) continue;
    found.push({ action, scoped });
  }
  // The narrowest place wins: a command of the open ticket over the list's of the same key.
  found.sort((a, b) => {
    if (!a.scoped !== !b.scoped) return a.scoped ? -1 : 1;
    if (a.scoped && b.scoped && a.scoped !== b.scoped) return a.scoped.contains(b.scoped) ? 1 : -1;
    return 0;
  });
  return found[0]?.action ?? null;
}

/** Listens for the workspace's keys; answers the function that stops listening. */
export function startShortcuts(target: Window = window): () => void {
  const onKey = (event: KeyboardEvent) => {
    const action = commandFor(event);
    if (!action) return;
    event.preventDefault();
    action.run?.();
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
