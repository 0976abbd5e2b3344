// What the composer sends: the quote line, the typed text, sizes and names.
import type { ChatMessage, ChatParticipant } from './types';

export const utf8Size = (text: string) => new TextEncoder().encode(text).length;

export interface Quote {
  senderName?: string;
  content?: string;
}

const firstLine = (text: string | undefined) => (text ?? '').split('\n')[0];

/** What pressing Send does with the composed text. */
export type SendDecision =
  | { kind: 'nothing' }
  | { kind: 'upload'; caption: string }
  | { kind: 'message'; text: string }
  | { kind: 'note-too-long' }
  | { kind: 'offer-text-file'; text: string };

/**
 * The send rules in one place: nothing without text, file or quote; a file goes
 * as an upload with the composed text as caption; a text above 16384 bytes of
 * UTF-8 is refused as a note and offered as a text file as a reply.
 */
export function decideSend(o: { typed: string; quote: Quote | null; note: boolean; file: boolean; limit: number }): SendDecision {
  if (o.typed.trim() === '' && !o.file && !o.quote) return { kind: 'nothing' };
  const text = composeText(o.typed, o.quote);
  if (o.file) return { kind: 'upload', caption: text };
  if (utf8Size(text) <= o.limit) return { kind: 'message', text };
  return o.note ? { kind: 'note-too-long' } : { kind: 'offer-text-file', text };
}

/** "> {name}: {first line, 120 characters}", a blank line and the typed text (only the quote line when nothing was typed). */
export function composeText(typed: string, quote: Quote | null): string {
  if (!quote) return typed;
  const line = `> ${quote.senderName || 'Unknown'}: ${firstLine(quote.content).slice(0, 120)}`;
  return typed.trim() === '' ? line : `${line}\n\n${typed}`;
}

/** The quote banner's preview: the first line up to 100 characters, "Attachment" when empty. */
export function quotePreview(content: string | undefined): string {
  const line = firstLine(content).slice(0, 100);
  return line.trim() === '' ? 'Attachment' : line;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "ticket-message-{YYYY}-{MM}-{DD}-{hh}-{mm}-{ss}.txt" in UTC. */
export function textFileName(now = new Date()): string {
  return `ticket-message-${now.getUTCFullYear()}-${two(now.getUTCMonth() + 1)}-${two(now.getUTCDate())}-${two(now.getUTCHours())}-${two(now.getUTCMinutes())}-${two(now.getUTCSeconds())}.txt`;
}

export function captionFor(typed: string, mime: string): string {
  if (typed.trim() !== '') return typed;
  if (mime.startsWith('audio/')) return 'Voice Message';
  if (mime.startsWith('image/')) return 'Image';
  if (mime.startsWith('video/')) return 'Video';
  return 'File Attachment';
}

/** The file bar's size: bytes, kilobytes or megabytes with one decimal. */
export function fileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export const participantName = (p: ChatParticipant) => p.user_name || p.user_email || p.email || '';

/** Up to six participants whose name or e-mail contains the text, case-insensitively. */
export function mentionMatches(participants: ChatParticipant[], query: string): ChatParticipant[] {
  const q = query.toLowerCase();
  return participants
    .filter((p) => participantName(p) !== '')
    .filter((p) => `${participantName(p)} ${p.user_email ?? p.email ?? ''}`.toLowerCase().includes(q))
    .slice(0, 6);
}

/** The text after an "@" that starts the text or follows a space or line feed, when it has no space. */
export function mentionQuery(beforeCaret: string): string | null {
  const m = /(?:^|[ \n\u00a0])@([^\s@]*)$/.exec(beforeCaret);
  return m ? m[1] : null;
}

export type Format = 'bolditalic' | 'bold' | 'italic' | 'strike' | 'code';

const INLINE: { re: RegExp; format: Format }[] = [
  { re: /\*\*\*([^\s*](?:[^*]*[^\s*])?)\*\*\*$/, format: 'bolditalic' },
  { re: /\*\*([^\s*](?:[^*]*[^\s*])?)\*\*$/, format: 'bold' },
  { re: /\*([^\s*](?:[^*]*[^\s*])?)\*$/, format: 'bold' },
  { re: /_([^\s_](?:[^_]*[^\s_])?)_$/, format: 'italic' },
  { re: /~~([^\s~](?:[^~]*[^\s~])?)~~$/, format: 'strike' },
  { re: /`([^\s`](?:[^`]*[^\s`])?)`$/, format: 'code' },
];

/** The run marked for formatting just before the caret, when Space is pressed. */
export function inlineFormat(beforeCaret: string): { format: Format; text: string; length: number } | null {
  for (const { re, format } of INLINE) {
    const m = re.exec(beforeCaret);
    if (m) return { format, text: m[1], length: m[0].length };
  }
  return null;
}

/** The latest read among the others that is not before the message. */
export function seenAt(message: ChatMessage, participants: ChatParticipant[], me: string | null): string | null {
  const sent = Date.parse(message.created_at ?? '');
  if (Number.isNaN(sent)) return null;
  let best: number | null = null;
  for (const p of participants) {
    if (!p.last_read_at || p.user_id === me) continue;
    const t = Date.parse(p.last_read_at);
    if (!Number.isNaN(t) && t >= sent && (best === null || t > best)) best = t;
  }
  return best === null ? null : new Date(best).toISOString();
}

/** The others who read the message (oldest read first) and those who did not. */
export function readers(message: ChatMessage, participants: ChatParticipant[], me: string | null) {
  const sent = Date.parse(message.created_at ?? '');
  const others = participants.filter((p) => p.user_id !== me);
  const read = others
    .filter((p) => p.last_read_at && Date.parse(p.last_read_at) >= sent)
    .sort((a, b) => Date.parse(a.last_read_at!) - Date.parse(b.last_read_at!));
  return { read, unread: others.filter((p) => !read.includes(p)) };
}

const DAY: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric' };
const SENT: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' };
const formatters = new Map<string, Intl.DateTimeFormat>();

// Building a formatter costs far more than using one, and every message shows a time.
function formatter(options: Intl.DateTimeFormatOptions, locale: string | undefined): Intl.DateTimeFormat {
  const key = `${options === DAY ? 'd' : 's'}|${locale ?? ''}`;
  let f = formatters.get(key);
  if (!f) formatters.set(key, (f = new Intl.DateTimeFormat(locale, options)));
  return f;
}
// The default ones are built while the history is on its way, not when it arrives.
formatter(DAY, undefined).format(0);
formatter(SENT, undefined).format(0);

/** The day separator's label. */
export function dayLabel(iso: string, now = new Date(), locale?: string): string {
  const d = new Date(iso);
  const start = (x: Date) => new Date(x.getFullYear(), x.getMonth(), x.getDate()).getTime();
  const diff = Math.round((start(now) - start(d)) / 86_400_000);
  if (diff === 0) return 'Today';
  if (diff === 1) return 'Yesterday';
  return formatter(DAY, locale).format(d);
}

export const dayKey = (iso: string | undefined) => {
  const d = new Date(iso ?? '');
  return Number.isNaN(d.getTime()) ? '' : `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
};

export function sentTime(iso: string | undefined, locale?: string): string {
  const d = new Date(iso ?? '');
  if (Number.isNaN(d.getTime())) return '';
  return formatter(SENT, locale).format(d);
}

/** Absolute media links: a path is put after the organization's server address. */
export function absoluteUrl(url: string, serverUrl: string): string {
  if (/^[a-z][a-z0-9+.-]*:/i.test(url)) return url;
  const base = serverUrl.replace(/\/+$/, '');
  return `${base}${url.startsWith('/') ? '' : '/'}${url}`;
}
