// Saved replies: reading them from the server, finding them as the agent types,
// and filling their placeholders for the ticket at hand.

export interface SavedReply {
  id: string;
  title: string;
  body: string;
}

/** What the placeholders of a saved reply stand for in one ticket. */
export interface ReplyContext {
  requesterFirstName: string;
  ticketNumber: string;
  agentName: string;
}

/** The placeholders an author may use, as shown on the settings screen. */
export const PLACEHOLDERS: { token: string; meaning: string }[] = [
  { token: '{{requester.first_name}}', meaning: "The requester's first name" },
  { token: '{{ticket.number}}', meaning: 'The ticket number' },
  { token: '{{agent.name}}', meaning: 'Your name' },
];

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The list of an answer's `data.items` (or `data` as a list); entries without id, title or text are dropped. */
export function readSavedReplies(body: unknown): SavedReply[] {
  const data = isObject(body) ? body.data : undefined;
  const items: unknown = isObject(data) ? data.items : data;
  if (!Array.isArray(items)) return [];
  return items.flatMap((x) =>
    isObject(x) && typeof x.id === 'string' && typeof x.title === 'string' && typeof x.body === 'string' ? [{ id: x.id, title: x.title, body: x.body }] : [],
  );
}

/** Fills the known placeholders (spaces inside the braces allowed); unknown ones stay as written, missing values become empty. */
export function fillPlaceholders(text: string, c: ReplyContext): string {
  const values: Record<string, string> = {
    'requester.first_name': c.requesterFirstName,
    'ticket.number': c.ticketNumber,
    'agent.name': c.agentName,
  };
  return text.replace(/\{\{\s*([a-z_.]+)\s*\}\}/gi, (whole, key: string) => values[key.toLowerCase()] ?? whole);
}

/** The text typed after a "/" that starts the box or follows a space, up to the caret; null when there is none. */
export function slashQuery(beforeCaret: string): string | null {
  const m = /(?:^|[ \n\u00a0])\/([^\n/]{0,40})$/.exec(beforeCaret);
  return m ? m[1] : null;
}

/** Replies whose title or text holds every word of the query, those whose title starts with it first. */
export function matchReplies(replies: SavedReply[], query: string): SavedReply[] {
  const q = query.trim().toLowerCase();
  if (q === '') return replies;
  const words = q.split(/\s+/);
  const hits = replies.filter((r) => {
    const hay = `${r.title}\n${r.body}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  });
  const starts = (r: SavedReply) => (r.title.toLowerCase().startsWith(q) ? 0 : 1);
  return hits.sort((a, b) => starts(a) - starts(b));
}

/** The first name in a display name ("" when there is none). */
export function firstNameOf(name: string | undefined): string {
  return (name ?? '').trim().split(/\s+/)[0] ?? '';
}
