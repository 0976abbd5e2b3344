// Conversation messages: the stored form, the wire form, and posting one
// (stored, pushed to the ticket's chat sockets and to the hub).
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { notFound } from '../http/envelope';
import { MAX_OBJECT_BYTES, ObjectStore } from '../storage/objectStore';
import type { Caller } from '../tenant/caller';
import { memberUserIds, notify, ticketPeople } from '../tenant/common';

export const MESSAGE_TYPE = { ordinary: 1, system: 5 } as const;
export const VIEW_NOTE = 1;
/** The largest text of one message, in bytes of UTF-8. */
export const MAX_TEXT_BYTES = 16384;
export { MAX_OBJECT_BYTES };

export interface ChatTicket {
  id: string;
  org_id: string;
  ticket_number: string;
  title: string;
}

interface MessageRow {
  id: string;
  sender_type: string;
  sender_agent_id: string | null;
  sender_contact_id: string | null;
  sender_user_id: string | null;
  sender_name: string;
  content: string;
  type: number;
  view_type: number;
  is_edited: number;
  created_at: number;
  client_id: string | null;
}

interface AttachmentRow {
  message_id: string;
  file_name: string;
  mime_type: string;
  file_type: number;
  storage_key: string;
  size_bytes: number | null;
}

export interface NewAttachment {
  key: string;
  file_name: string;
  mime_type: string;
  size: number;
}

const stores = new WeakMap<Ctx, ObjectStore>();

/** The object store of this devserver (made on first use). */
export function objectStore(ctx: Ctx): ObjectStore {
  let s = stores.get(ctx);
  if (!s) {
    s = new ObjectStore(ctx.settings.dataDir, () => ctx.clock.now(), ctx.settings.allowedOrigins);
    stores.set(ctx, s);
  }
  return s;
}

export function closeObjectStore(ctx: Ctx): void {
  stores.get(ctx)?.close();
  stores.delete(ctx);
}

/** 2 audio, 3 image, 4 video, 1 any other document. */
export function fileTypeOf(mime: string): number {
  if (mime.startsWith('audio/')) return 2;
  if (mime.startsWith('image/')) return 3;
  if (mime.startsWith('video/')) return 4;
  return 1;
}

export function chatTicket(ctx: Ctx, orgId: string, ticketId: string): ChatTicket {
  const t = ctx.store.get<ChatTicket>('SELECT id, org_id, ticket_number, title FROM tickets WHERE id = ? AND org_id = ?', ticketId, orgId);
  if (!t) throw notFound('Ticket not found');
  return t;
}

const SELECT = `SELECT m.id, m.sender_type, m.sender_agent_id, m.sender_contact_id, a.user_id AS sender_user_id, m.sender_name, m.content,
  m.type, m.view_type, m.is_edited, m.created_at, m.client_id
  FROM messages m LEFT JOIN agents a ON a.id = m.sender_agent_id`;

function toJson(ctx: Ctx, tenant: number, ticketId: string, rows: MessageRow[]) {
  const store = objectStore(ctx);
  const base = ctx.tenantUrl(tenant);
  const byMessage = new Map<string, AttachmentRow[]>();
  if (rows.length > 0) {
    const ids = rows.map((r) => r.id);
    const atts = ctx.store.all<AttachmentRow>(
      `SELECT message_id, file_name, mime_type, file_type, storage_key, size_bytes FROM attachments
       WHERE message_id IN (SELECT value FROM json_each(?)) ORDER BY created_at, rowid`,
      JSON.stringify(ids),
    );
    for (const a of atts) byMessage.set(a.message_id, [...(byMessage.get(a.message_id) ?? []), a]);
  }
  return rows.map((m) => ({
    id: m.id,
    ticket_id: ticketId,
    sender_type: m.sender_type,
    sender_id: m.sender_user_id ?? m.sender_contact_id ?? m.sender_agent_id,
    sender_name: m.sender_name,
    content: m.content,
    type: m.type,
    view_type: m.view_type,
    is_edited: m.is_edited === 1,
    created_at: iso(m.created_at),
    // The sender's own id for the message, so its outbox can match the echo.
    ...(m.client_id ? { client_id: m.client_id } : {}),
    attachments: (byMessage.get(m.id) ?? []).map((a) => ({
      file_url: store.getUrl(base, a.storage_key),
      file_name: a.file_name,
      mime_type: a.mime_type,
      file_type: a.file_type,
      size_bytes: a.size_bytes,
    })),
  }));
}

/** One page of the history, newest first. */
export function messagePage(ctx: Ctx, tenant: number, ticketId: string, page: number, limit: number) {
  const total = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM messages WHERE ticket_id = ?', ticketId)!.n;
  const rows = ctx.store.all<MessageRow>(
    `${SELECT} WHERE m.ticket_id = ? ORDER BY m.created_at DESC, m.rowid DESC LIMIT ? OFFSET ?`,
    ticketId,
    limit,
    (page - 1) * limit,
  );
  return { items: toJson(ctx, tenant, ticketId, rows), total };
}

export function messageJson(ctx: Ctx, tenant: number, ticketId: string, messageId: string) {
  const row = ctx.store.get<MessageRow>(`${SELECT} WHERE m.id = ? AND m.ticket_id = ?`, messageId, ticketId);
  return row ? toJson(ctx, tenant, ticketId, [row])[0] : null;
}

export type MessageJson = NonNullable<ReturnType<typeof messageJson>>;

type Broadcast = (ticketId: string, message: MessageJson) => void;
const broadcasters = new WeakMap<Ctx, Broadcast>();

export function onMessage(ctx: Ctx, fn: Broadcast): void {
  broadcasters.set(ctx, fn);
}

const UNREAD_FOR = `SELECT COUNT(*) AS n FROM messages m WHERE m.ticket_id = @ticket
  AND m.created_at > COALESCE((SELECT r.last_read_at FROM ticket_reads r WHERE r.ticket_id = @ticket AND r.agent_id = @agent), 0)
  AND (m.sender_agent_id IS NULL OR m.sender_agent_id <> @agent)`;

/** Stores a message of the caller, pushes it to the ticket's sockets and tells the others. */
export function postMessage(
  ctx: Ctx,
  tenant: number,
  c: Caller,
  t: ChatTicket,
  content: string,
  o: { viewType?: number; attachments?: NewAttachment[]; clientId?: string } = {},
): MessageJson {
  const now = ctx.clock.now();
  const id = newId();
  const viewType = o.viewType === VIEW_NOTE ? VIEW_NOTE : 0;
  const preview = (content || (o.attachments?.[0]?.file_name ?? '')).slice(0, 120);
  ctx.store.tx(() => {
    ctx.store.run(
      `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_agent_id, sender_name, content, created_at, type, view_type, client_id)
       VALUES (?, ?, ?, 'agent', ?, ?, ?, ?, ?, ?, ?)`,
      id,
      c.org.id,
      t.id,
      c.agent.id,
      c.agent.name,
      content,
      now,
      MESSAGE_TYPE.ordinary,
      viewType,
      o.clientId ?? null,
    );
    for (const a of o.attachments ?? [])
      ctx.store.run(
        `INSERT INTO attachments (id, org_id, ticket_id, file_name, mime_type, size_bytes, created_at, message_id, storage_key, file_type)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        newId(),
        c.org.id,
        t.id,
        a.file_name,
        a.mime_type,
        a.size,
        now,
        id,
        a.key,
        fileTypeOf(a.mime_type),
      );
    // A note is not an answer to the customer.
    if (viewType !== VIEW_NOTE)
      ctx.store.run(
        'UPDATE tickets SET last_message_at = ?, last_message_preview = ?, updated_at = ?, first_response_at = COALESCE(first_response_at, ?) WHERE id = ?',
        now,
        preview,
        now,
        now,
        t.id,
      );
    ctx.store.run(
      'INSERT INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?) ON CONFLICT (ticket_id, agent_id) DO UPDATE SET last_read_at = excluded.last_read_at',
      t.id,
      c.agent.id,
      now,
    );
  });
  const message = messageJson(ctx, tenant, t.id, id)!;
  broadcasters.get(ctx)?.(t.id, message);
  announceMessage(ctx, c.org.id, t, {
    id,
    senderId: c.user.id,
    senderName: c.agent.name,
    preview,
    content,
    viewType,
    at: now,
  });
  return message;
}

/** The client ids a sender may give its messages. */
export const CLIENT_ID_RE = /^[A-Za-z0-9_-]{1,100}$/;
export const CLIENT_ID_RULE = 'client_id must be 1 to 100 letters, digits, "-" or "_"';

/** The message the caller already sent with this client id, if any (a re-send after a lost confirmation). */
export function messageByClientId(ctx: Ctx, tenant: number, c: Caller, ticketId: string, clientId: string): MessageJson | null {
  const row = ctx.store.get<{ id: string }>(
    'SELECT id FROM messages WHERE ticket_id = ? AND sender_agent_id = ? AND client_id = ?',
    ticketId,
    c.agent.id,
    clientId,
  );
  return row ? messageJson(ctx, tenant, ticketId, row.id) : null;
}

/** A message written by the server itself (status changes and the like). */
/**
 * `after`: inside a transaction the push to the ticket's sockets is queued there instead,
 * to run once the change is committed.
 */
export function postSystemMessage(ctx: Ctx, tenant: number, ticketId: string, senderName: string, content: string, after?: (() => void)[]): void {
  const t = ctx.store.get<{ org_id: string }>('SELECT org_id FROM tickets WHERE id = ?', ticketId);
  if (!t) return;
  const id = newId();
  ctx.store.run(
    `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_name, content, created_at, type, view_type) VALUES (?, ?, ?, 'system', ?, ?, ?, ?, 0)`,
    id,
    t.org_id,
    ticketId,
    senderName,
    content,
    ctx.clock.now(),
    MESSAGE_TYPE.system,
  );
  const message = messageJson(ctx, tenant, ticketId, id);
  if (!message) return;
  const push = () => broadcasters.get(ctx)?.(ticketId, message);
  if (after) after.push(push);
  else push();
}

export function utf8Bytes(text: string): number {
  return Buffer.byteLength(text, 'utf8');
}

export function safeFileName(name: string): string {
  const cleaned = name
    .normalize('NFKC')
    .replace(/[^A-Za-z0-9._-]+/g, '-')
    .replace(/^[.-]+/, '')
    .slice(-100);
  return cleaned || 'file';
}

/**
 * Stores a message the customer sent through another channel (the messaging
 * bot), pushes it to the ticket's sockets and tells the organization's members.
 */
export function postContactMessage(ctx: Ctx, tenant: number, t: ChatTicket, contact: { id: string; name: string }, content: string): MessageJson {
  const now = ctx.clock.now();
  const id = newId();
  const preview = content.slice(0, 120);
  ctx.store.tx(() => {
    ctx.store.run(
      `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_contact_id, sender_name, content, created_at, type, view_type)
       VALUES (?, ?, ?, 'contact', ?, ?, ?, ?, ?, 0)`,
      id,
      t.org_id,
      t.id,
      contact.id,
      contact.name,
      content,
      now,
      MESSAGE_TYPE.ordinary,
    );
    ctx.store.run('UPDATE tickets SET last_message_at = ?, last_message_preview = ?, updated_at = ? WHERE id = ?', now, preview, now, t.id);
  });
  const message = messageJson(ctx, tenant, t.id, id)!;
  broadcasters.get(ctx)?.(t.id, message);
  announceMessage(ctx, t.org_id, t, { id, senderId: null, senderName: contact.name, preview, content, viewType: 0, at: now });
  return message;
}

/**
 * Tells the organization's members of a new message: each one's hub hears it with their own
 * unread count of the ticket, and the ticket's people are notified (not the agent who sent it).
 */
function announceMessage(
  ctx: Ctx,
  orgId: string,
  t: ChatTicket,
  m: { id: string; senderId: string | null; senderName: string; preview: string; content: string; viewType: number; at: number },
): void {
  const short = m.preview.slice(0, 80);
  for (const uid of memberUserIds(ctx, orgId)) {
    const agentId = ctx.store.get<{ id: string }>('SELECT id FROM agents WHERE org_id = ? AND user_id = ?', orgId, uid)?.id;
    const unread = agentId ? ctx.store.get<{ n: number }>(UNREAD_FOR, { ticket: t.id, agent: agentId })!.n : 0;
    ctx.hub.publish(
      orgId,
      {
        type: 'NEW_MESSAGE',
        data: {
          ticket_id: t.id,
          ticket_number: t.ticket_number,
          ticket_title: t.title,
          message_id: m.id,
          sender_id: m.senderId,
          sender_name: m.senderName,
          preview: short,
          content: m.content,
          view_type: m.viewType,
          last_message_at: iso(m.at),
          unread_count: unread,
        },
      },
      [uid],
    );
  }
  notify(
    ctx,
    orgId,
    ticketPeople(ctx, t.id),
    { type: 'NEW_MESSAGE', title: `${t.ticket_number} · ${m.senderName}`, body: `${t.title}: ${short}`, ticketId: t.id },
    m.senderId ?? undefined,
  );
}
