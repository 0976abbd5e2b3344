// The public API served to a workspace's own software, authenticated by API tokens. Its
// routes, methods and scopes come from the same description the API Reference shows.
import { ENDPOINTS, routePattern, type EndpointKey } from '../../../ui/settings/api-integration/publicApi';
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, created, HttpError, notFound, ok, pageOf, type Reply } from '../http/envelope';
import type { Request, Router } from '../http/router';
import {
  arrayOf,
  bool,
  type Check,
  email,
  int,
  intLike,
  nullable,
  object,
  oneOf,
  opt,
  optText,
  qInt,
  qStr,
  str,
  uuid,
  validateBody,
  validateParam,
  validateQuery,
} from '../http/validate';
import { chatTicket, MAX_TEXT_BYTES, objectStore, postMessage } from '../chat/messages';
import { adoptFiles, withMessageUpload } from '../chat/uploads';
import { searchPublic } from '../knowledge/knowledgeBase';
import { type Caller } from '../tenant/caller';
import { resolveAttribute } from '../tenant/attributes';
import { nextContactCode } from '../tenant/contacts';
import { findCountry } from '../tenant/countries';
import { ENTITY_TYPES } from '../tenant/customFields';
import { createTicket } from '../tenant/tickets';
import { likePattern } from '../tenant/common';
import { apiCaller } from './tokens';

type Handler = (c: Caller, req: Request) => Reply | Promise<Reply>;

const TYPE_TEXT = ['Contact', 'Customer', 'Supplier'];
// Stored numbers keep their formatting ("+44 7700 900123"); comparisons use digits only.
const DIGITS = (col: string) => `replace(replace(replace(replace(replace(replace(${col}, ' ', ''), '-', ''), '(', ''), ')', ''), '+', ''), '.', '')`;

const searchQuery = {
  q: qStr({ max: 200 }),
  page: qInt({ min: 1, max: 1_000_000, def: 1 }) as Check<number>,
  limit: qInt({ min: 1, max: 100, def: 20 }) as Check<number>,
};
const phoneQuery = {
  phone: ((v, name) => {
    const digits = String(qStr({ required: true, max: 40 })(v, name)).replace(/\D/g, '');
    if (digits.length < 3) throw new HttpError(400, `${name} must hold at least three digits`);
    return digits;
  }) as Check<string>,
};

const emailEntry = object({ email: email(), attribute_id: uuid(), is_primary: opt(nullable(bool())) });
const phoneEntry = object({
  number: str({ min: 3, max: 40, pattern: /^\+?[0-9 ()\-.]+$/, patternMessage: 'number must be a phone number' }),
  country_id: uuid(),
  attribute_id: uuid(),
  is_primary: opt(nullable(bool())),
});
const addressEntry = object({
  line1: str({ min: 1, max: 200 }),
  city: str({ min: 1, max: 100 }),
  region: str({ min: 1, max: 100 }),
  postal_code: str({ min: 1, max: 20 }),
  country_id: uuid(),
  attribute_id: uuid(),
  is_primary: opt(nullable(bool())),
});
const recordShape = {
  title: optText(str({ max: 40 })),
  company_name: optText(str({ max: 200 })),
  emails: opt(nullable(arrayOf(emailEntry, { max: 20 }))),
  phone_numbers: opt(nullable(arrayOf(phoneEntry, { max: 20 }))),
  addresses: opt(nullable(arrayOf(addressEntry, { max: 20 }))),
};

function recordList(ctx: Ctx, c: Caller, req: Request, type: 0 | 1) {
  const q = validateQuery(req.query, searchQuery);
  const params: Record<string, unknown> = { org: c.org.id, type };
  let cond = 'org_id = @org AND type = @type';
  if (q.q) {
    params.q = likePattern(q.q);
    cond += ` AND (display_name LIKE @q ESCAPE '\\' OR code LIKE @q ESCAPE '\\' OR company_name LIKE @q ESCAPE '\\')`;
  }
  const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n FROM contacts WHERE ${cond}`, params)!.n;
  const rows = ctx.store.all<{ id: string; code: string; type: number; display_name: string; company_name: string }>(
    `SELECT id, code, type, display_name, company_name FROM contacts WHERE ${cond} ORDER BY display_name, id LIMIT @limit OFFSET @offset`,
    { ...params, limit: q.limit, offset: (q.page - 1) * q.limit },
  );
  const items = rows.map((x) => ({
    id: x.id,
    code: x.code,
    type: TYPE_TEXT[x.type],
    name: x.display_name,
    company_name: x.company_name,
    display_name: x.display_name,
  }));
  const p = pageOf(items, q.page, q.limit, total).pagination;
  return ok({ items, pagination: { page: p.page, limit: p.limit, total: p.total, totalPages: p.totalPages } }, 'OK');
}

function createRecord(ctx: Ctx, c: Caller, req: Request, type: 0 | 1): Reply {
  c.need('contact', 'create');
  const b = validateBody(
    req.json(),
    type === 0
      ? { ...recordShape, first_name: str({ min: 1, max: 100 }), last_name: optText(str({ max: 100 })) }
      : { ...recordShape, company_name: str({ min: 1, max: 200 }) },
  );
  const first = type === 0 ? (b as { first_name: string }).first_name : '';
  const last = type === 0 ? ((b as { last_name?: string }).last_name ?? '') : '';
  const company = b.company_name ?? '';
  const display = type === 0 ? [first, last].filter(Boolean).join(' ') : company;
  // Labels are the workspace's own attributes of each kind (0 e-mail, 1 phone, 2 address).
  const attributeName = (id: string, kind: number, what: string) => {
    const a = resolveAttribute(ctx.store, c.org.id, kind, id);
    if (!a) throw badRequest(`${what}: attribute_id ${id} is not one of your labels`);
    return a.name;
  };
  const countryName = (id: string, what: string) => {
    const x = findCountry(ctx, id);
    if (!x) throw badRequest(`${what}: country_id ${id} is not a known country`);
    return x.name;
  };
  const primaryFirst = <T extends { is_primary?: boolean | null }>(list: T[]) =>
    list.map((x, i) => ({ ...x, is_primary: list.some((y) => y.is_primary) ? !!x.is_primary : i === 0 }));
  const emails = primaryFirst(b.emails ?? []).map((e) => ({
    id: newId(),
    email: e.email,
    attribute_id: e.attribute_id,
    attribute_name: attributeName(e.attribute_id, 0, 'emails'),
    is_primary: e.is_primary,
    is_verified: false,
  }));
  const phones = primaryFirst(b.phone_numbers ?? []).map((p) => ({
    id: newId(),
    number: p.number,
    country_id: p.country_id,
    country_name: countryName(p.country_id, 'phone_numbers'),
    attribute_id: p.attribute_id,
    attribute_name: attributeName(p.attribute_id, 1, 'phone_numbers'),
    is_primary: p.is_primary,
    is_verified: false,
  }));
  const addresses = primaryFirst(b.addresses ?? []).map((a) => ({
    id: newId(),
    ...a,
    line2: '',
    country_name: countryName(a.country_id, 'addresses'),
    attribute_name: attributeName(a.attribute_id, 2, 'addresses'),
  }));
  const id = newId();
  const now = ctx.clock.now();
  const code = ctx.store.tx(() => {
    const next = nextContactCode(ctx, c.org.id, type);
    ctx.store.run(
      `INSERT INTO contacts (id, org_id, type, code, title, first_name, last_name, display_name, company_name, entry_status, customer_id,
         emails, phone_numbers, addresses, primary_email, primary_phone, created_by, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?, ?, ?, ?, ?, ?, ?)`,
      id,
      c.org.id,
      type,
      next,
      b.title ?? '',
      first,
      last,
      display,
      company,
      JSON.stringify(emails),
      JSON.stringify(phones),
      JSON.stringify(addresses),
      emails.find((e) => e.is_primary)?.email ?? '',
      phones.find((p) => p.is_primary)?.number ?? '',
      c.agent.name,
      now,
      now,
    );
    return next;
  });
  const names = type === 0 ? { first_name: first, last_name: last, title: b.title ?? '', company_name: company } : { company_name: company };
  return created(
    { id, code, type, ...names, display_name: display, organization_id: c.org.id, created_at: iso(now), emails, phone_numbers: phones, addresses },
    type === 0 ? 'Contact created' : 'Organization created',
  );
}

/** Contacts and customers whose stored numbers have these digits. */
function ownersOf(ctx: Ctx, orgId: string, digits: string): string[] {
  return ctx.store
    .all<{ id: string }>(
      `SELECT c.id FROM contacts c WHERE c.org_id = ? AND EXISTS (SELECT 1 FROM json_each(c.phone_numbers) p WHERE ${DIGITS("json_extract(p.value, '$.number')")} = ?)`,
      orgId,
      digits,
    )
    .map((x) => x.id);
}

function publicTicket(ctx: Ctx, c: Caller, where: string, value: string) {
  const t = ctx.store.get<{
    id: string;
    ticket_number: string;
    title: string;
    status_id: string;
    ticket_status_name: string;
    assigned_agent_name: string | null;
    updated_at: number;
  }>(
    `SELECT t.id, t.ticket_number, t.title, t.status_id, s.name AS ticket_status_name, a.name AS assigned_agent_name, t.updated_at
       FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN agents a ON a.id = t.assigned_agent_id
      WHERE t.org_id = ? AND ${where}`,
    c.org.id,
    value,
  );
  if (!t) throw notFound('Ticket not found');
  return t;
}

const ticketIdParam = (req: Request) => validateParam(req.params.ticket_id, uuid(), 'ticket_id');

export function publicHandlers(ctx: Ctx, tenant: number): Record<EndpointKey, Handler> {
  return {
    searchContacts: (c, req) => {
      c.need('contact', 'read');
      return recordList(ctx, c, req, 0);
    },
    searchOrganizations: (c, req) => {
      c.need('contact', 'read');
      return recordList(ctx, c, req, 1);
    },
    lookupContact: (c, req) => {
      c.need('contact', 'read');
      const { phone } = validateQuery(req.query, phoneQuery);
      const owners = ownersOf(ctx, c.org.id, phone);
      const rows = ctx.store.all<{ id: string; contact_id: string; associated_id: string; customer_name: string; related_name: string }>(
        `SELECT a.id, a.contact_id, a.associated_id, o.display_name AS customer_name, a.related_name
           FROM contact_associations a JOIN contacts o ON o.id = a.associated_id
          WHERE a.org_id = ? AND a.contact_id IN (SELECT value FROM json_each(?)) ORDER BY a.created_at, a.id`,
        c.org.id,
        JSON.stringify(owners),
      );
      return ok(
        rows.map((x) => ({ ...x, customer_id: x.associated_id })),
        'OK',
      );
    },
    createContact: (c, req) => createRecord(ctx, c, req, 0),
    createOrganization: (c, req) => createRecord(ctx, c, req, 1),
    createTicket: (c, req) => {
      const b = validateBody(req.json(), {
        title: str({ min: 1, max: 200 }),
        description: opt(str({ max: 20_000, trim: false })),
        priority: opt(intLike({ min: 0, max: 3 })),
        status_id: optText(uuid()),
        contact_id: optText(uuid()),
        customer_id: optText(uuid()),
      });
      const reply = createTicket(ctx, c, {
        title: b.title,
        description: b.description,
        priority: b.priority,
        ticket_status_id: b.status_id,
        contact_id: b.contact_id,
        customer_id: b.customer_id,
      });
      const t = (reply.json as { data: { ticket: Record<string, unknown> } }).data.ticket;
      return created(
        {
          id: t.id,
          ticket_number: t.ticket_number,
          title: t.title,
          description: t.description,
          priority: t.priority,
          ticket_status_id: t.ticket_status_id,
          ticket_status_name: t.ticket_status_name,
          organization_id: c.org.id,
          created_at: t.created_at,
        },
        'Ticket created',
      );
    },
    addMessage: (c, req) => {
      c.need('chat', 'create');
      const t = chatTicket(ctx, c.org.id, ticketIdParam(req));
      const b = validateBody(req.json(), { content: str({ min: 1, max: MAX_TEXT_BYTES }) });
      const m = postMessage(ctx, tenant, c, t, b.content);
      return created(
        { id: m.id, ticket_id: t.id, sender_id: c.user.id, sender_name: m.sender_name, content: m.content, type: m.type, created_at: m.created_at },
        'Message sent',
      );
    },
    addAttachment: async (c, req) => {
      c.need('chat', 'create');
      const t = chatTicket(ctx, c.org.id, ticketIdParam(req));
      const tooLarge = (name: string | null, limit: number) =>
        new HttpError(413, `${name ? `"${name}"` : 'This upload'} is too large: at most ${limit} bytes per request`);
      return withMessageUpload(ctx, req, tooLarge, (parts) => {
        const content = parts.find((p) => p.name === 'content' && p.filename === undefined)?.data?.toString('utf8') ?? '';
        const files = parts.filter((p) => p.name === 'attachments' && p.path);
        if (files.length === 0) throw badRequest('Send at least one file in the attachments field');
        const attachments = adoptFiles(ctx, files, c.org.id, t.id);
        const m = postMessage(ctx, tenant, c, t, content, { attachments });
        const rows = ctx.store.all<{ id: string; file_name: string; mime_type: string; storage_key: string }>(
          'SELECT id, file_name, mime_type, storage_key FROM attachments WHERE message_id = ? ORDER BY created_at, rowid',
          m.id,
        );
        const base = ctx.tenantUrl(tenant);
        const store = objectStore(ctx);
        return created(
          {
            id: m.id,
            ticket_id: t.id,
            content: m.content,
            attachments: rows.map((a) => ({
              id: a.id,
              file_name: a.file_name,
              file_url: store.getUrl(base, a.storage_key),
              mime_type: a.mime_type,
            })),
          },
          'Attachments uploaded',
        );
      });
    },
    pendingTicketsByPhone: (c, req) => {
      c.need('ticket', 'read');
      const { phone } = validateQuery(req.query, phoneQuery);
      const owners = JSON.stringify(ownersOf(ctx, c.org.id, phone));
      const rows = ctx.store.all<Record<string, unknown> & { created_at: number; last_message_at: number | null }>(
        `SELECT t.id, t.ticket_number, t.title, t.priority, t.status_id AS ticket_status_id, s.name AS ticket_status_name, t.contact_id,
                c.display_name AS contact_name, t.created_at, t.last_message_at
           FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id LEFT JOIN contacts c ON c.id = t.contact_id
          WHERE t.org_id = @org AND s.system_status < 3
            AND (t.contact_id IN (SELECT value FROM json_each(@owners)) OR t.customer_id IN (SELECT value FROM json_each(@owners)))
          ORDER BY COALESCE(t.last_message_at, t.created_at) DESC`,
        { org: c.org.id, owners },
      );
      return ok(
        rows.map((x) => ({ ...x, contact_name: x.contact_name ?? '', created_at: iso(x.created_at), last_message_at: iso(x.last_message_at) })),
        'OK',
      );
    },
    ticketStatus: (c, req) => {
      c.need('ticket', 'read');
      const number = validateParam(req.params.ticket_number, str({ min: 1, max: 40 }), 'ticket_number');
      const t = publicTicket(ctx, c, 't.ticket_number = ? COLLATE NOCASE', number);
      return ok(
        {
          id: t.id,
          ticket_number: t.ticket_number,
          title: t.title,
          ticket_status_id: t.status_id,
          ticket_status_name: t.ticket_status_name,
          assigned_agent_name: t.assigned_agent_name,
          updated_at: iso(t.updated_at),
        },
        'OK',
      );
    },
    ticketStatuses: (c) => {
      const rows = ctx.store.all('SELECT id, name, system_status, order_number FROM ticket_statuses WHERE org_id = ? ORDER BY order_number, name', c.org.id);
      return ok(rows, 'OK');
    },
    customFields: (c, req) => {
      const { entity_type } = validateQuery(req.query, {
        entity_type: ((v, n) => oneOf(ENTITY_TYPES)(qStr({ required: true })(v, n), n)) as Check<(typeof ENTITY_TYPES)[number]>,
      });
      const rows = ctx.store.all<Record<string, unknown> & { options: string; is_required: number; created_at: number }>(
        `SELECT id, name, label, field_type, placeholder, is_required, entity_type, options, entry_status, default_value, tooltip, field_label, created_at
           FROM custom_fields WHERE org_id = ? AND entity_type = ? AND entry_status = 1 ORDER BY created_at, rowid`,
        c.org.id,
        entity_type,
      );
      return ok(
        rows.map((d, i) => ({
          ...d,
          is_required: d.is_required === 1,
          options: JSON.parse(d.options) as unknown,
          created_at: iso(d.created_at),
          sort_order: i + 1,
        })),
        'OK',
      );
    },
    knowledgeSearch: (c, req) => {
      const b = validateBody(req.json(), {
        query: str({ min: 1, max: 1000 }),
        threshold: opt(((v, n) => {
          if (typeof v !== 'number' || !Number.isFinite(v) || v < 0 || v > 1) throw new HttpError(400, `${n} must be a number from 0 to 1`);
          return v;
        }) as Check<number>),
        limit: opt(int({ min: 1, max: 50 })),
      });
      const threshold = b.threshold ?? 0.5;
      const results = searchPublic(ctx, c.org.id, b.query, threshold, b.limit ?? 5);
      return ok({ query: b.query, threshold, count: results.length, results }, 'OK');
    },
  };
}

export function registerPublicApi(ctx: Ctx, r: Router, tenant: number): void {
  const handlers = publicHandlers(ctx, tenant);
  for (const e of ENDPOINTS) {
    const handler = handlers[e.key];
    r.add(e.method, routePattern(e.path), (req) => handler(apiCaller(ctx, tenant, req, e.scope), req), { streamBody: e.request?.kind === 'multipart' });
  }
}
