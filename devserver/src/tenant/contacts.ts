// Contact records of the three kinds (0 contact, 1 customer, 2 supplier),
// their overview and the associations between them.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { created, notFound, ok, pageOf, badRequest } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { type Check, FieldError, pageQuery, qStr, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';
import { likePattern, tablePage } from './common';
import { dropLogo, logoAddress } from '../storage/logos';

const PRIORITY_NAMES = ['Low', 'Medium', 'High', 'Urgent'];
const CODE_PREFIX = ['CONT', 'CUST', 'SUPP'];
const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

export interface ContactRow {
  id: string;
  org_id: string;
  type: number;
  code: string;
  title: string;
  first_name: string;
  last_name: string;
  display_name: string;
  company_name: string;
  entry_status: number;
  logo_url: string;
  customer_id: string | null;
  emails: string;
  phone_numbers: string;
  addresses: string;
  primary_email: string;
  primary_phone: string;
  created_by: string;
  created_at: number;
  updated_at: number;
  credit_limit: number;
  default_discount_percentage: number;
  tax_number: string;
  place_of_supply: string;
  currency_id: string | null;
  payment_terms_id: string | null;
  logo_key: string | null;
  external_ref: string | null;
}

function parseList(text: string): unknown[] {
  try {
    const v: unknown = JSON.parse(text);
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

/** The record as answered; `logoUrl` is the address its logo shows from (see `logoAddress`). */
export const contactJson = (x: ContactRow, logoUrl = x.logo_url) => ({
  id: x.id,
  type: x.type,
  code: x.code,
  title: x.title,
  first_name: x.first_name,
  last_name: x.last_name,
  name: x.display_name,
  display_name: x.display_name,
  company_name: x.company_name,
  entry_status: x.entry_status,
  logo_url: logoUrl,
  customer_id: x.customer_id,
  email: x.primary_email,
  phone: x.primary_phone,
  emails: parseList(x.emails),
  phone_numbers: parseList(x.phone_numbers),
  addresses: parseList(x.addresses),
  created_by: x.created_by,
  created_at: iso(x.created_at),
  updated_at: iso(x.updated_at),
  credit_limit: x.credit_limit,
  default_discount_percentage: x.default_discount_percentage,
  tax_number: x.tax_number,
  place_of_supply: x.place_of_supply,
  currency_id: x.currency_id,
  payment_terms_id: x.payment_terms_id,
});

const typesQuery: Check<number[] | undefined> = (v, name) => {
  if (v === undefined || v === '') return undefined;
  const parts = String(v)
    .split(',')
    .map((x) => x.trim());
  if (parts.some((x) => !/^[0-2]$/.test(x))) throw new FieldError(`${name} must be 0, 1 or 2 (or a comma-separated list of them)`);
  return parts.map(Number);
};

// Phone numbers are stored as written ("+44 7700 900123"); searches compare digits only.
const DIGITS_SQL = (col: string) => `replace(replace(replace(replace(replace(replace(${col}, ' ', ''), '-', ''), '(', ''), ')', ''), '+', ''), '.', '')`;

/**
 * The search condition: names, company and code; every e-mail of the record; and every phone number,
 * also when the query is written with other separators than the stored number.
 */
function searchCondition(text: string, params: Record<string, unknown>): string {
  params.q = likePattern(text);
  const parts = [
    "display_name LIKE @q ESCAPE '\\'",
    "(first_name || ' ' || last_name) LIKE @q ESCAPE '\\'",
    "company_name LIKE @q ESCAPE '\\'",
    "code LIKE @q ESCAPE '\\'",
    "EXISTS (SELECT 1 FROM json_each(contacts.emails) e WHERE json_extract(e.value, '$.email') LIKE @q ESCAPE '\\')",
    "EXISTS (SELECT 1 FROM json_each(contacts.phone_numbers) p WHERE json_extract(p.value, '$.number') LIKE @q ESCAPE '\\')",
  ];
  const digits = text.replace(/[\s\-().+]/g, '');
  if (/^\d{3,}$/.test(digits)) {
    params.digits = likePattern(digits);
    parts.push(`EXISTS (SELECT 1 FROM json_each(contacts.phone_numbers) p WHERE ${DIGITS_SQL("json_extract(p.value, '$.number')")} LIKE @digits ESCAPE '\\')`);
  }
  return `(${parts.join(' OR ')})`;
}

function loadContact(ctx: Ctx, c: Caller, req: Request, param = 'id'): ContactRow {
  const id = validateParam(req.params[param], uuid(), 'contact id');
  const row = ctx.store.get<ContactRow>('SELECT * FROM contacts WHERE id = ? AND org_id = ?', id, c.org.id);
  if (!row) throw notFound('Contact not found');
  return row;
}

/** "just now", "5 minutes ago", "3 hours ago", "2 days ago", or the date for older activity. */
function activityText(at: number | null, now: number): string {
  if (at === null) return '-';
  const d = Math.max(0, now - at);
  if (d < MIN) return 'just now';
  const plural = (n: number, unit: string) => `${n} ${unit}${n === 1 ? '' : 's'} ago`;
  if (d < HOUR) return plural(Math.floor(d / MIN), 'minute');
  if (d < DAY) return plural(Math.floor(d / HOUR), 'hour');
  if (d < 30 * DAY) return plural(Math.floor(d / DAY), 'day');
  return new Date(at).toISOString().slice(0, 10);
}

interface AssociationRow {
  id: string;
  contact_id: string;
  associated_id: string;
  related_name: string;
  created_at: number;
  other_display_name: string;
  other_company_name: string;
  other_email: string;
  other_phone: string;
  other_code: string;
  other_type: number;
}

/** The next free code of a kind: one above the highest number in use. */
export function nextContactCode(ctx: Ctx, orgId: string, type: number): string {
  const codes = ctx.store.all<{ code: string }>('SELECT code FROM contacts WHERE org_id = ? AND type = ?', orgId, type);
  const highest = codes.reduce((m, x) => {
    const match = /-(\d+)$/.exec(x.code);
    return match ? Math.max(m, Number(match[1])) : m;
  }, 0);
  return `${CODE_PREFIX[type]}-${String(highest + 1).padStart(5, '0')}`;
}

export function registerContacts(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: 'read' | 'create' | 'update' | 'delete') => {
    const c = caller(ctx, tenant, req);
    c.need('contact', action);
    return c;
  };
  const logoOf = (x: ContactRow) => logoAddress(ctx, tenant, x.logo_key, x.logo_url);

  // List, search and filter share one query; only search and filter read `q`.
  const contactList = (req: Request, withText: boolean) => {
    const c = who(req, 'read');
    const q = validateQuery(req.query, { ...pageQuery, types: typesQuery, type: typesQuery, q: qStr({ max: 200 }) });
    const types = q.types ?? q.type;
    const where = ['org_id = @org'];
    const params: Record<string, unknown> = { org: c.org.id };
    if (types?.length) {
      where.push(`type IN (${types.map((_, i) => `@t${i}`).join(', ')})`);
      types.forEach((t, i) => (params[`t${i}`] = t));
    }
    if (withText && q.q) where.push(searchCondition(q.q.trim(), params));
    const { rows, total } = tablePage<ContactRow>(ctx, 'contacts', where.join(' AND '), 'display_name COLLATE NOCASE, code', params, q);
    return pageOf(
      rows.map((x) => contactJson(x, logoOf(x))),
      q.page,
      q.limit,
      total,
    );
  };
  r.get('/api/contacts', (req) => ok(contactList(req, false), 'Contacts'));
  r.get('/api/contacts/search', (req) => ok(contactList(req, true), 'Contacts'));
  r.get('/api/contacts/filter', (req) => ok(contactList(req, true), 'Contacts'));

  // The next free code of a kind: one above the highest number in use.
  r.get('/api/contacts/code', (req) => {
    const c = who(req, 'read');
    const q = validateQuery(req.query, { type: typesQuery });
    if (!q.type || q.type.length !== 1) throw badRequest('Invalid request: type must be 0, 1 or 2');
    return ok({ code: nextContactCode(ctx, c.org.id, q.type[0]) }, 'Next code');
  });

  r.get('/api/contacts/overview/:id', (req) => {
    const c = who(req, 'read');
    const row = loadContact(ctx, c, req);
    // A customer's tickets are those raised for it; a person's those raised by them.
    const column = row.type === 1 ? 't.customer_id' : 't.contact_id';
    const stats = ctx.store.get<{ total: number; open: number; bugs: number; last: number | null }>(
      `SELECT COUNT(*) AS total, COALESCE(SUM(s.system_status < 3), 0) AS open,
         COALESCE(SUM(lower(t.title) LIKE '%bug%' OR lower(t.title) LIKE '%crash%' OR lower(t.title) LIKE '%error%'), 0) AS bugs,
         MAX(COALESCE(t.last_message_at, t.updated_at)) AS last
         FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id WHERE t.org_id = ? AND ${column} = ?`,
      c.org.id,
      row.id,
    )!;
    const recent = ctx.store.all<{
      id: string;
      ticket_number: string;
      title: string;
      description: string;
      status: string;
      priority: number;
      created_at: number;
    }>(
      `SELECT t.id, t.ticket_number, t.title, t.description, s.name AS status, t.priority, t.created_at
         FROM tickets t JOIN ticket_statuses s ON s.id = t.status_id WHERE t.org_id = ? AND ${column} = ? ORDER BY t.created_at DESC, t.rowid DESC LIMIT 5`,
      c.org.id,
      row.id,
    );
    return ok(
      {
        id: row.id,
        type: row.type,
        code: row.code,
        display_name: row.display_name,
        company_name: row.company_name,
        primary_email: row.primary_email,
        primary_phone: row.primary_phone,
        entry_status: row.entry_status,
        logo_url: logoOf(row),
        stats: { total_tickets: stats.total, open_tickets: stats.open, bugs_raised: stats.bugs, last_activity: activityText(stats.last, ctx.clock.now()) },
        recent_tickets: recent.map((t) => ({ ...t, priority: PRIORITY_NAMES[t.priority] ?? 'Low', created_at: iso(t.created_at) })),
      },
      'Contact overview',
    );
  });

  r.get('/api/contacts/:id', (req) => {
    const c = who(req, 'read');
    const row = loadContact(ctx, c, req);
    return ok(contactJson(row, logoOf(row)), 'Contact');
  });

  r.delete('/api/contacts/:id', (req) => {
    const c = who(req, 'delete');
    const row = loadContact(ctx, c, req);
    ctx.store.tx(() => {
      // Tickets keep their history: their contact and customer links are cleared by the schema.
      ctx.store.run('UPDATE contacts SET customer_id = NULL WHERE org_id = ? AND customer_id = ?', c.org.id, row.id);
      ctx.store.run('DELETE FROM contacts WHERE id = ?', row.id);
    });
    dropLogo(ctx, row.logo_key);
    return ok(undefined, 'Contact deleted');
  });

  // Associations. Either end may be the record asked about; the answer lists the other end as `contact`.
  const associationsOf = (orgId: string, id: string) =>
    ctx.store
      .all<AssociationRow>(
        `SELECT a.id, a.contact_id, a.associated_id, a.related_name, a.created_at,
         o.display_name AS other_display_name, o.company_name AS other_company_name, o.primary_email AS other_email,
         o.primary_phone AS other_phone, o.code AS other_code, o.type AS other_type
         FROM contact_associations a
         JOIN contacts o ON o.id = CASE WHEN a.contact_id = @id THEN a.associated_id ELSE a.contact_id END
         WHERE a.org_id = @org AND (a.contact_id = @id OR a.associated_id = @id)
         ORDER BY a.created_at, a.rowid`,
        { org: orgId, id },
      )
      .map((a) => ({
        id: a.id,
        contact_id: a.contact_id,
        associated_id: a.associated_id,
        related_name: a.related_name,
        created_at: iso(a.created_at),
        contact: {
          id: a.contact_id === id ? a.associated_id : a.contact_id,
          code: a.other_code,
          type: a.other_type,
          display_name: a.other_display_name,
          company_name: a.other_company_name,
          email: a.other_email,
          phone_number: a.other_phone,
        },
      }));

  const loadAssociation = (c: Caller, req: Request) => {
    const id = validateParam(req.params.id, uuid(), 'association id');
    const a = ctx.store.get<{ id: string }>('SELECT id FROM contact_associations WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!a) throw notFound('Association not found');
    return a;
  };
  const relatedName = str({ max: 100 });

  r.get('/api/associated-contacts/contact/:id', (req) => {
    const c = who(req, 'read');
    const row = loadContact(ctx, c, req);
    return ok(associationsOf(c.org.id, row.id), 'Associated contacts');
  });

  r.post('/api/associated-contacts', (req) => {
    const c = who(req, 'update');
    const b = validateBody(req.json(), {
      contact_id: uuid(),
      associated_id: uuid(),
      related_name: (v, n) => (v === undefined || v === null ? '' : relatedName(v, n)),
    });
    if (b.contact_id === b.associated_id) throw badRequest('Invalid request: a record cannot be associated with itself');
    for (const id of [b.contact_id, b.associated_id])
      if (!ctx.store.get('SELECT 1 FROM contacts WHERE id = ? AND org_id = ?', id, c.org.id)) throw notFound('Contact not found');
    const existing = ctx.store.get(
      'SELECT 1 FROM contact_associations WHERE org_id = ? AND ((contact_id = ? AND associated_id = ?) OR (contact_id = ? AND associated_id = ?))',
      c.org.id,
      b.contact_id,
      b.associated_id,
      b.associated_id,
      b.contact_id,
    );
    if (existing) throw badRequest('These records are already associated');
    const id = newId();
    ctx.store.run(
      'INSERT INTO contact_associations (id, org_id, contact_id, associated_id, related_name, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      id,
      c.org.id,
      b.contact_id,
      b.associated_id,
      b.related_name,
      ctx.clock.now(),
    );
    return created({ id, contact_id: b.contact_id, associated_id: b.associated_id, related_name: b.related_name }, 'Association added');
  });

  r.put('/api/associated-contacts/:id', (req) => {
    const c = who(req, 'update');
    const a = loadAssociation(c, req);
    const b = validateBody(req.json(), { related_name: relatedName });
    ctx.store.run('UPDATE contact_associations SET related_name = ? WHERE id = ?', b.related_name, a.id);
    return ok({ id: a.id, related_name: b.related_name }, 'Association updated');
  });

  r.delete('/api/associated-contacts/:id', (req) => {
    const c = who(req, 'update');
    const a = loadAssociation(c, req);
    ctx.store.run('DELETE FROM contact_associations WHERE id = ?', a.id);
    return ok(undefined, 'Association removed');
  });
}
