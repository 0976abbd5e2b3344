// The composer's rich text box: serialization to the light markup, inline
// formatting, mention chips and insertion at the caret.
import type { Format } from './compose';

// Bold goes out as double asterisks: shown messages read single asterisks as italic.
const WRAP: Record<string, [string, string]> = {
  STRONG: ['**', '**'],
  B: ['**', '**'],
  EM: ['_', '_'],
  I: ['_', '_'],
  S: ['~~', '~~'],
  DEL: ['~~', '~~'],
  STRIKE: ['~~', '~~'],
  CODE: ['`', '`'],
};
const BLOCKS = new Set(['DIV', 'P']);

function serializeNode(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return (node.textContent ?? '').replace(/\u00a0/g, ' ');
  if (!(node instanceof HTMLElement)) return '';
  if (node.dataset.mention !== undefined) return node.textContent ?? '';
  if (node.tagName === 'BR') return '\n';
  const only = node.childNodes.length === 1 ? node.firstChild : null;
  if ((node.tagName === 'STRONG' || node.tagName === 'B') && only instanceof HTMLElement && (only.tagName === 'EM' || only.tagName === 'I')) {
    const text = Array.from(only.childNodes).map(serializeNode).join('');
    return text === '' ? '' : `***${text}***`;
  }
  const inner = Array.from(node.childNodes).map(serializeNode).join('');
  const wrap = WRAP[node.tagName];
  if (wrap) return inner === '' ? '' : `${wrap[0]}${inner}${wrap[1]}`;
  if (BLOCKS.has(node.tagName)) return `${inner}\n`;
  return inner;
}

/** The box's content as text: the final line feed is removed. */
export function serialize(root: HTMLElement): string {
  return Array.from(root.childNodes).map(serializeNode).join('').replace(/\n$/, '');
}

/** The caret's text node and the text before the caret in it. */
export function caretText(root: HTMLElement): { node: Text; offset: number; before: string } | null {
  const sel = root.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  if (!r.collapsed || r.startContainer.nodeType !== Node.TEXT_NODE || !root.contains(r.startContainer)) return null;
  const node = r.startContainer as Text;
  return { node, offset: r.startOffset, before: (node.textContent ?? '').slice(0, r.startOffset) };
}

function placeCaretAfter(node: Node, offset?: number) {
  const sel = node.ownerDocument!.getSelection();
  if (!sel) return;
  const r = node.ownerDocument!.createRange();
  if (offset !== undefined) r.setStart(node, offset);
  else r.setStartAfter(node);
  r.collapse(true);
  sel.removeAllRanges();
  sel.addRange(r);
}

function formatted(doc: Document, format: Format, text: string): HTMLElement {
  const tag = { bolditalic: 'strong', bold: 'strong', italic: 'em', strike: 'del', code: 'code' }[format];
  const el = doc.createElement(tag);
  if (format === 'bolditalic') {
    const em = doc.createElement('em');
    em.textContent = text;
    el.appendChild(em);
  } else el.textContent = text;
  return el;
}

/** Replaces the last `length` characters before the caret by the formatted run and a space. */
export function applyFormat(at: { node: Text; offset: number }, length: number, format: Format, text: string): void {
  const doc = at.node.ownerDocument;
  const tail = at.node.splitText(at.offset);
  const marked = at.node.splitText(at.offset - length);
  const el = formatted(doc, format, text);
  const space = doc.createTextNode('\u00a0');
  marked.replaceWith(el);
  el.after(space);
  if (tail.textContent === '') tail.remove();
  placeCaretAfter(space, 1);
}

/** Replaces "@query" before the caret by a chip "@name" and a space. */
export function insertMention(at: { node: Text; offset: number }, queryLength: number, name: string): void {
  const doc = at.node.ownerDocument;
  const tail = at.node.splitText(at.offset);
  const marked = at.node.splitText(at.offset - queryLength - 1);
  const chip = doc.createElement('span');
  chip.contentEditable = 'false';
  chip.dataset.mention = '';
  chip.className = 'rounded bg-sky-100 px-1 text-sky-800';
  chip.textContent = `@${name}`;
  const space = doc.createTextNode('\u00a0');
  marked.replaceWith(chip);
  chip.after(space);
  if (tail.textContent === '') tail.remove();
  placeCaretAfter(space, 1);
}

/** Inserts text at the saved caret (or at the end). */
export function insertText(root: HTMLElement, range: Range | null, text: string): void {
  const doc = root.ownerDocument;
  const node = doc.createTextNode(text);
  if (range && root.contains(range.startContainer)) {
    range.deleteContents();
    range.insertNode(node);
  } else root.appendChild(node);
  placeCaretAfter(node);
}

/** Text as the box holds it: line feeds become line breaks, as typed ones do. */
function lines(doc: Document, text: string): Node[] {
  return text.split('\n').flatMap((line, i) => (i === 0 ? [doc.createTextNode(line)] : [doc.createElement('br'), doc.createTextNode(line)]));
}

/** Replaces the last `length` characters before the caret by text, the caret after it. */
export function replaceBeforeCaret(at: { node: Text; offset: number }, length: number, text: string): void {
  const doc = at.node.ownerDocument;
  const tail = at.node.splitText(at.offset);
  const marked = at.node.splitText(at.offset - length);
  const nodes = lines(doc, text);
  marked.replaceWith(...nodes);
  if (tail.textContent === '') tail.remove();
  placeCaretAfter(nodes[nodes.length - 1]);
}

/** Inserts text of several lines at the saved caret (or at the end). */
export function insertLines(root: HTMLElement, range: Range | null, text: string): void {
  const doc = root.ownerDocument;
  const nodes = lines(doc, text);
  const frag = doc.createDocumentFragment();
  frag.append(...nodes);
  if (range && root.contains(range.startContainer)) {
    range.deleteContents();
    range.insertNode(frag);
  } else root.appendChild(frag);
  placeCaretAfter(nodes[nodes.length - 1]);
}
