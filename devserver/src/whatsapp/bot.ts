// The support bot behind the messaging webhook: records each delivered
// message once, routes it by the business number it was sent to, opens or
// continues that customer's ticket, and answers through the platform.
import { newId } from '../auth/crypto';
import { chatTicket, postContactMessage, postSystemMessage } from '../chat/messages';
import type { Ctx } from '../context';
import { memberUserIds, notify, ticketPeople } from '../tenant/common';
import { policyFor } from '../tenant/sla';
import { whatsappConfig } from './config';

export type ReplyStatus = 'sent' | 'no_reply' | 'refused' | 'invalid' | 'superseded' | 'sending' | 'unknown' | 'retry' | 'unrouted';

export interface IncomingMessage {
  id: string;
  from: string;
  timestamp: number | null;
  type: string;
  text: string | null;
  profileName: string | null;
  phoneNumberId: string;
}

/** Text and profile names are kept in memory only: they are the customer's, and the platform holds them. */
const transient = new WeakMap<Ctx, Map<string, { text: string | null; profileName: string | null }>>();

export function transientOf(ctx: Ctx, providerMessageId: string) {
  return transient.get(ctx)?.get(providerMessageId);
}

function remember(ctx: Ctx, m: IncomingMessage): void {
  let map = transient.get(ctx);
  if (!map) transient.set(ctx, (map = new Map()));
  map.set(m.id, { text: m.text, profileName: m.profileName });
  // A development server keeps the recent ones only.
  if (map.size > 1000) map.delete(map.keys().next().value!);
}

const str = (v: unknown, max: number): string | null => (typeof v === 'string' && v.length > 0 && v.length <= max ? v : null);

/** The messages of one webhook delivery, in the platform's change format; malformed members are skipped. */
export function messagesOf(payload: unknown): IncomingMessage[] {
  const out: IncomingMessage[] = [];
  const entries = (payload as { entry?: unknown })?.entry;
  if (!Array.isArray(entries)) return out;
  for (const entry of entries.slice(0, 100)) {
    const changes = (entry as { changes?: unknown })?.changes;
    if (!Array.isArray(changes)) continue;
    for (const change of changes.slice(0, 100)) {
      const c = change as { field?: unknown; value?: Record<string, unknown> };
      if (c?.field !== 'messages' || typeof c.value !== 'object' || c.value === null) continue;
      const phoneNumberId = str((c.value.metadata as { phone_number_id?: unknown } | undefined)?.phone_number_id, 64);
      if (!phoneNumberId) continue;
      const profiles = new Map<string, string>();
      if (Array.isArray(c.value.contacts))
        for (const p of c.value.contacts as { wa_id?: unknown; profile?: { name?: unknown } }[]) {
          const wa = str(p?.wa_id, 20);
          const name = str(p?.profile?.name, 200);
          if (wa && name) profiles.set(wa, name);
        }
      if (!Array.isArray(c.value.messages)) continue;
      for (const raw of (c.value.messages as Record<string, unknown>[]).slice(0, 100)) {
        const id = str(raw?.id, 200);
        const from = str(raw?.from, 20);
        const type = str(raw?.type, 40);
        if (!id || !from || !/^\d{6,15}$/.test(from) || !type) continue;
        const ts = typeof raw.timestamp === 'string' && /^\d{1,12}$/.test(raw.timestamp) ? Number(raw.timestamp) * 1000 : null;
        const body = (raw.text as { body?: unknown } | undefined)?.body;
        out.push({ id, from, timestamp: ts, type, text: type === 'text' ? str(body, 4096) : null, profileName: profiles.get(from) ?? null, phoneNumberId });
      }
    }
  }
  return out;
}

function setOutcome(ctx: Ctx, id: string, status: ReplyStatus | null, fields: { org?: string; ticket?: string } = {}): void {
  ctx.store.run(
    'UPDATE whatsapp_events SET reply_status = ?, processed_at = ?, org_id = COALESCE(?, org_id), ticket_id = COALESCE(?, ticket_id) WHERE provider_message_id = ?',
    status,
    ctx.clock.now(),
    fields.org ?? null,
    fields.ticket ?? null,
    id,
  );
}

const DIGITS = (col: string) => `replace(replace(replace(replace(replace(${col}, ' ', ''), '-', ''), '(', ''), ')', ''), '+', '')`;

function contactFor(ctx: Ctx, orgId: string, m: IncomingMessage): { id: string; name: string } {
  const found = ctx.store.get<{ id: string; display_name: string }>(
    `SELECT id, display_name FROM contacts WHERE org_id = @org AND type = 0 AND (${DIGITS('primary_phone')} = @mobile
       OR EXISTS (SELECT 1 FROM json_each(contacts.phone_numbers) p WHERE ${DIGITS("json_extract(p.value, '$.number')")} = @mobile))
     ORDER BY created_at LIMIT 1`,
    { org: orgId, mobile: m.from },
  );
  if (found) return { id: found.id, name: found.display_name };
  const codes = ctx.store.all<{ code: string }>('SELECT code FROM contacts WHERE org_id = ? AND type = 0', orgId);
  const next = codes.reduce((n, x) => Math.max(n, Number(/-(\d+)$/.exec(x.code)?.[1] ?? 0)), 0) + 1;
  const id = newId();
  const now = ctx.clock.now();
  const name = m.profileName ?? `+${m.from}`;
  const [first, ...rest] = name.split(' ');
  const phone = `+${m.from}`;
  ctx.store.run(
    `INSERT INTO contacts (id, org_id, type, code, first_name, last_name, display_name, phone_numbers, primary_phone, created_by, created_at, updated_at)
     VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    id,
    orgId,
    `CONT-${String(next).padStart(5, '0')}`,
    m.profileName ? first : '',
    m.profileName ? rest.join(' ') : '',
    name,
    JSON.stringify([{ number: phone, is_primary: true, attribute_label: 'WhatsApp' }]),
    phone,
    'WhatsApp',
    now,
    now,
  );
  return { id, name };
}

function openTicketOf(ctx: Ctx, orgId: string, contactId: string) {
  return ctx.store.get<{ id: string; ticket_number: string; title: string }>(
    `SELECT t.id, t.ticket_number, t.title FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id
     WHERE t.org_id = ? AND t.contact_id = ? AND s.system_status < 3 ORDER BY t.created_at DESC, t.rowid DESC LIMIT 1`,
    orgId,
    contactId,
  );
}

function openTicket(ctx: Ctx, orgId: string, contact: { id: string; name: string }, text: string) {
  const now = ctx.clock.now();
  const status = ctx.store.get<{ id: string; name: string }>(
    'SELECT id, name FROM ticket_statuses WHERE org_id = ? AND system_status = 0 ORDER BY order_number LIMIT 1',
    orgId,
  );
  if (!status) return undefined;
  const firstLine = text.split('\n')[0].trim();
  const title = firstLine ? (firstLine.length > 80 ? `${firstLine.slice(0, 79)}…` : firstLine) : `WhatsApp message from ${contact.name}`;
  const id = newId();
  const priority = 1;
  const number = ctx.store.tx(() => {
    const org = ctx.store.get<{ ticket_prefix: string; next_ticket_number: number }>(
      'SELECT ticket_prefix, next_ticket_number FROM organizations WHERE id = ?',
      orgId,
    )!;
    const ticketNumber = `${org.ticket_prefix}-${org.next_ticket_number}`;
    ctx.store.run('UPDATE organizations SET next_ticket_number = next_ticket_number + 1 WHERE id = ?', orgId);
    ctx.store.run(
      `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, contact_id, created_by_name, sla_policy_id, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      id,
      orgId,
      ticketNumber,
      title,
      text,
      priority,
      status.id,
      contact.id,
      contact.name,
      policyFor(ctx, orgId, priority),
      now,
      now,
    );
    ctx.store.run(
      'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, NULL, ?)',
      newId(),
      id,
      status.id,
      status.name,
      now,
      contact.name,
    );
    return ticketNumber;
  });
  ctx.hub.publish(orgId, {
    type: 'NEW_TICKET',
    data: { id, ticket_number: number, title, contact_name: contact.name, customer_name: '', created_by_name: contact.name },
  });
  notify(ctx, orgId, memberUserIds(ctx, orgId, true), { type: 'NEW_TICKET', title: `New ticket ${number}`, body: title, ticketId: id });
  return { id, ticket_number: number, title };
}

/** Sends the bot's answer through the platform; the outcome as the events list reports it. */
async function reply(ctx: Ctx, m: IncomingMessage, text: string): Promise<ReplyStatus> {
  const c = whatsappConfig(ctx);
  if (!c.accessToken) return 'refused';
  try {
    const res = await fetch(`${c.platformUrl}/${c.graphApiVersion}/${encodeURIComponent(m.phoneNumberId)}/messages`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${c.accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ messaging_product: 'whatsapp', to: m.from, type: 'text', text: { body: text } }),
      signal: AbortSignal.timeout(5000),
    });
    if (res.ok) return 'sent';
    if (res.status === 400 || res.status === 401 || res.status === 403) return 'refused';
    return 'retry';
  } catch {
    return 'unknown';
  }
}

/** Handles one delivered message; a message the platform delivers again is not handled twice. */
export async function handleIncoming(ctx: Ctx, tenant: number, m: IncomingMessage): Promise<void> {
  const now = ctx.clock.now();
  const inserted = ctx.store.run(
    `INSERT OR IGNORE INTO whatsapp_events (provider_message_id, tenant, phone_number_id, received_at, sent_at, message_type, mobile)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
    m.id,
    tenant,
    m.phoneNumberId,
    now,
    m.timestamp ?? now,
    m.type,
    m.from,
  );
  if (inserted.changes === 0) return;
  remember(ctx, m);
  const route = ctx.store.get<{ org_id: string }>(
    'SELECT r.org_id FROM whatsapp_routes r JOIN organizations o ON o.id = r.org_id WHERE r.phone_number_id = ? AND o.tenant = ?',
    m.phoneNumberId,
    tenant,
  );
  if (!route) return setOutcome(ctx, m.id, 'unrouted');
  // Reactions, read receipts and the like need no answer.
  if (m.type !== 'text' || !m.text) return setOutcome(ctx, m.id, 'no_reply', { org: route.org_id });

  const contact = contactFor(ctx, route.org_id, m);
  const existing = openTicketOf(ctx, route.org_id, contact.id);
  let ticket = existing;
  if (existing) {
    postContactMessage(ctx, tenant, chatTicket(ctx, route.org_id, existing.id), contact, m.text);
    const data = { ticket_id: existing.id, ticket_number: existing.ticket_number, ticket_title: existing.title, contact_name: contact.name };
    const people = ticketPeople(ctx, existing.id);
    if (people.length) ctx.hub.publish(route.org_id, { type: 'CUSTOMER_ENQUIRY', data }, people);
  } else {
    ticket = openTicket(ctx, route.org_id, contact, m.text);
    if (!ticket) return setOutcome(ctx, m.id, 'invalid', { org: route.org_id });
    postContactMessage(ctx, tenant, chatTicket(ctx, route.org_id, ticket.id), contact, m.text);
  }
  setOutcome(ctx, m.id, 'sending', { org: route.org_id, ticket: ticket!.id });
  const answer = existing
    ? `Thanks, we added your message to ticket ${ticket!.ticket_number}. We'll answer here soon.`
    : `Thanks for your message. We opened ticket ${ticket!.ticket_number} and will answer here soon.`;
  const outcome = await reply(ctx, m, answer);
  setOutcome(ctx, m.id, outcome);
  if (outcome === 'sent') postSystemMessage(ctx, tenant, ticket!.id, 'WhatsApp bot', `Answered on WhatsApp: ${answer}`);
}
