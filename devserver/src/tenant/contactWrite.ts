// Creating and changing contact records with their e-mails, phones and addresses.
// Every field is checked before anything is written, and a change is written in one
// transaction, so a refused request leaves the stored record as it was.
import { newId } from '../auth/crypto';
import { displayName } from '../auth/tokens';
import type { Ctx } from '../context';
import { conflict, created, HttpError, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { email, FieldError, uuid, validateParam } from '../http/validate';
import { attributesOf, resolveAttribute } from './attributes';
import { caller } from './caller';
import { contactJson, nextContactCode, type ContactRow } from './contacts';
import { findCountry } from './countries';
import { logoAddress } from '../storage/logos';

export const TITLES = ['Mr.', 'Mrs.', 'Ms.', 'Miss', 'Dr.', 'Prof.', 'Mx.'];
const MAX_ENTRIES = 20;
const KIND = { emails: 0, phone_numbers: 1, addresses: 2 } as const;
const KIND_NAME = { emails: 'e-mail', phone_numbers: 'phone number', addresses: 'address' } as const;
type EntryKey = keyof typeof KIND;

type Raw = Record<string, unknown>;
const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);
const blank = (v: unknown) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

/** Collects every problem of a request under the field it concerns. */
class Problems {
  readonly fields: Record<string, string> = {};
  add(field: string, message: string) {
    this.fields[field] ??= message;
  }
  /** Runs a check; a failed one is recorded and answers undefined. */
  take<T>(field: string, fn: () => T): T | undefined {
    try {
      return fn();
    } catch (e) {
      if (!(e instanceof FieldError)) throw e;
      this.add(field, e.message);
      return undefined;
    }
  }
  throwIfAny() {
    const list = Object.values(this.fields);
    if (list.length > 0) throw new HttpError(400, `Invalid request: ${list.join('; ')}`, { fields: this.fields });
  }
}

function text(v: unknown, name: string, max: number, required = false): string {
  if (blank(v)) {
    if (required) throw new FieldError(`${name} is required`);
    return '';
  }
  if (typeof v !== 'string' && typeof v !== 'number') throw new FieldError(`${name} must be a text`);
  const s = String(v).trim();
  if (s.length > max) throw new FieldError(`${name} must be at most ${max} characters`);
  return s;
}

function amount(v: unknown, name: string, max?: number): number {
  if (blank(v)) return 0;
  const n = typeof v === 'number' ? v : typeof v === 'string' && /^-?\d+(\.\d+)?$/.test(v.trim()) ? Number(v) : NaN;
  if (!Number.isFinite(n)) throw new FieldError(`${name} must be a number`);
  if (n < 0) throw new FieldError(`${name} must not be negative`);
  if (max !== undefined && n > max) throw new FieldError(`${name} must be at most ${max}`);
  return n;
}

function flag(v: unknown, name: string): number {
  const n = typeof v === 'string' && /^\d+$/.test(v.trim()) ? Number(v) : v;
  if (n !== 0 && n !== 1) throw new FieldError(`${name} must be 0 or 1`);
  return n;
}

function coordinate(v: unknown, name: string, limit: number): string {
  if (blank(v)) return '';
  const s = String(v).trim();
  if (!/^-?\d{1,3}(\.\d+)?$/.test(s) || Math.abs(Number(s)) > limit) throw new FieldError(`${name} must be a number from -${limit} to ${limit}`);
  return s;
}

interface Entry extends Raw {
  attribute_id: string;
  is_primary?: boolean;
}

/** Reads one kind of sub-record; entries with no number or e-mail at all are left out. */
function readEntries(ctx: Ctx, orgId: string, key: EntryKey, value: unknown, p: Problems): Entry[] | undefined {
  if (value === undefined || value === null) return undefined;
  if (!Array.isArray(value)) {
    p.add(key, `${key} must be a list`);
    return undefined;
  }
  if (value.length > MAX_ENTRIES) {
    p.add(key, `${key} must have at most ${MAX_ENTRIES} entries`);
    return undefined;
  }
  const kind = KIND[key];
  const out: Entry[] = [];
  value.forEach((raw, i) => {
    const at = `${key}[${i}]`;
    if (!isObject(raw)) return p.add(at, `${at} must be an object`);
    if (key === 'phone_numbers' && blank(raw.number)) return;
    if (key === 'emails' && blank(raw.email)) return;
    const entry: Entry = { attribute_id: '' };

    // The label attribute: a kind's well-known default id stands for the workspace's first label.
    const label = blank(raw.attribute_id)
      ? attributesOf(ctx.store, orgId, kind)[0]
      : p.take(`${at}.attribute_id`, () => {
          const found = typeof raw.attribute_id === 'string' ? resolveAttribute(ctx.store, orgId, kind, raw.attribute_id.trim()) : undefined;
          if (!found) throw new FieldError(`${at}.attribute_id does not name a ${KIND_NAME[key]} label of this workspace`);
          return found;
        });
    if (label) entry.attribute_id = label.id;
    if (!blank(raw.attribute_value_id)) {
      const chosen = typeof raw.attribute_value_id === 'string' ? resolveAttribute(ctx.store, orgId, kind, raw.attribute_value_id.trim()) : undefined;
      if (!chosen) p.add(`${at}.attribute_value_id`, `${at}.attribute_value_id does not name a ${KIND_NAME[key]} label of this workspace`);
      else Object.assign(entry, { attribute_value_id: chosen.id, attribute_label: { id: chosen.id, name: chosen.name } });
    } else if (typeof raw.attribute_label === 'string' && raw.attribute_label.trim() !== '') {
      const l = p.take(`${at}.attribute_label`, () => text(raw.attribute_label, `${at}.attribute_label`, 50));
      if (l) entry.attribute_label = l;
    } else if (isObject(raw.attribute_label) && typeof raw.attribute_label.name === 'string' && raw.attribute_label.name.trim() !== '') {
      const name = p.take(`${at}.attribute_label`, () => text((raw.attribute_label as Raw).name, `${at}.attribute_label.name`, 50));
      if (name) entry.attribute_label = { id: typeof raw.attribute_label.id === 'string' ? raw.attribute_label.id : undefined, name };
    } else if (label) {
      entry.attribute_label = { id: label.id, name: label.name };
    }

    if (!blank(raw.country_id)) {
      const id = raw.country_id;
      if (typeof id !== 'string' || !findCountry(ctx, id.trim())) p.add(`${at}.country_id`, `${at}.country_id does not name a known country`);
      else entry.country_id = id.trim();
    }
    if (key !== 'addresses') {
      if (raw.is_primary !== undefined && typeof raw.is_primary !== 'boolean') p.add(`${at}.is_primary`, `${at}.is_primary must be true or false`);
      entry.is_primary = raw.is_primary === true;
    }
    if (key === 'phone_numbers') {
      p.take(`${at}.number`, () => {
        const n = text(raw.number, `${at}.number`, 30, true);
        if (!/^\+?[\d\s().\-/]+$/.test(n) || n.replace(/\D/g, '').length < 3)
          throw new FieldError(`${at}.number must be a phone number: at least three digits, with spaces, brackets, dots, dashes and a leading + allowed`);
        entry.number = n;
      });
    } else if (key === 'emails') {
      p.take(`${at}.email`, () => (entry.email = email()(raw.email, `${at}.email`)));
    } else {
      const lines: [string, number][] = [
        ['line1', 200],
        ['line2', 200],
        ['city', 100],
        ['region', 100],
        ['postal_code', 20],
      ];
      for (const [f, max] of lines) p.take(`${at}.${f}`, () => (entry[f] = text(raw[f], `${at}.${f}`, max)));
      p.take(`${at}.latitude`, () => (entry.latitude = coordinate(raw.latitude, `${at}.latitude`, 90)));
      p.take(`${at}.longitude`, () => (entry.longitude = coordinate(raw.longitude, `${at}.longitude`, 180)));
      if (raw.is_primary === true) entry.is_primary = true;
    }
    out.push(entry);
  });
  if (key !== 'addresses') {
    const primaries = out.filter((e) => e.is_primary).length;
    if (primaries > 1) p.add(key, `only one ${KIND_NAME[key]} may be primary`);
    else if (primaries === 0 && out.length > 0) out[0].is_primary = true;
  }
  return out;
}

interface Scalars {
  title?: string;
  first_name?: string;
  last_name?: string;
  company_name?: string;
  code?: string;
  display_name?: string;
  type?: number;
  entry_status?: number;
  credit_limit?: number;
  default_discount_percentage?: number;
  tax_number?: string;
  place_of_supply?: string;
  currency_id?: string | null;
  payment_terms_id?: string | null;
}

/** Checks a create or change body; answers the fields present, or throws one 400 naming every bad field. */
function readBody(ctx: Ctx, orgId: string, body: unknown) {
  if (!isObject(body)) throw new HttpError(400, 'The request body must be a JSON object');
  const p = new Problems();
  const s: Scalars = {};
  const has = (k: string) => body[k] !== undefined;
  if (has('title'))
    p.take('title', () => {
      const t = text(body.title, 'title', 10);
      if (t !== '' && !TITLES.includes(t)) throw new FieldError(`title must be one of ${TITLES.join(', ')}`);
      s.title = t;
    });
  for (const [k, max] of [
    ['first_name', 100],
    ['last_name', 100],
    ['display_name', 200],
    ['tax_number', 50],
    ['place_of_supply', 100],
  ] as const)
    if (has(k)) p.take(k, () => (s[k] = text(body[k], k, max)));
  p.take('company_name', () => (s.company_name = text(body.company_name, 'company_name', 200, true)));
  if (has('code'))
    p.take('code', () => {
      const c = text(body.code, 'code', 30);
      if (c !== '' && !/^[A-Za-z0-9][A-Za-z0-9_./-]*$/.test(c))
        throw new FieldError('code may contain only letters, digits, dots, dashes, slashes and underscores');
      s.code = c;
    });
  if (has('type'))
    p.take('type', () => {
      const t = typeof body.type === 'string' && /^\d$/.test(body.type) ? Number(body.type) : body.type;
      if (t !== 0 && t !== 1 && t !== 2) throw new FieldError('type must be 0, 1 or 2');
      s.type = t;
    });
  if (has('entry_status')) p.take('entry_status', () => (s.entry_status = flag(body.entry_status, 'entry_status')));
  if (has('credit_limit')) p.take('credit_limit', () => (s.credit_limit = amount(body.credit_limit, 'credit_limit')));
  if (has('default_discount_percentage'))
    p.take('default_discount_percentage', () => (s.default_discount_percentage = amount(body.default_discount_percentage, 'default_discount_percentage', 100)));
  if (has('currency_id')) p.take('currency_id', () => (s.currency_id = text(body.currency_id, 'currency_id', 64) || null));
  if (has('payment_terms_id'))
    p.take('payment_terms_id', () => {
      if (blank(body.payment_terms_id)) return (s.payment_terms_id = null);
      const a = typeof body.payment_terms_id === 'string' ? resolveAttribute(ctx.store, orgId, 5, body.payment_terms_id.trim()) : undefined;
      if (!a) throw new FieldError('payment_terms_id does not name payment terms of this workspace');
      s.payment_terms_id = a.id;
    });
  const entries = {
    emails: readEntries(ctx, orgId, 'emails', body.emails, p),
    phone_numbers: readEntries(ctx, orgId, 'phone_numbers', body.phone_numbers, p),
    addresses: readEntries(ctx, orgId, 'addresses', body.addresses, p),
  };
  p.throwIfAny();
  return { s, entries };
}

const primaryOf = (list: Entry[], field: string) => String(list.find((e) => e.is_primary)?.[field] ?? list[0]?.[field] ?? '');

export function registerContactWrites(ctx: Ctx, r: Router, tenant: number): void {
  const codeTaken = (orgId: string, type: number, code: string, except: string | null) =>
    ctx.store.get('SELECT 1 FROM contacts WHERE org_id = ? AND type = ? AND code = ? COLLATE NOCASE AND id IS NOT ?', orgId, type, code, except);

  /** Writes the record from a checked body over `base` (the stored record, or a new one). */
  const write = (base: ContactRow, req: Request, isNew: boolean): ContactRow => {
    const { s, entries } = readBody(ctx, base.org_id, req.json());
    return ctx.store.tx(() => {
      const row: ContactRow = { ...base, ...Object.fromEntries(Object.entries(s).filter(([, v]) => v !== undefined)) } as ContactRow;
      if (!row.code) row.code = isNew || row.type !== base.type ? nextContactCode(ctx, row.org_id, row.type) : base.code;
      if (codeTaken(row.org_id, row.type, row.code, isNew ? null : base.id)) throw conflict(`The code ${row.code} is already in use`);
      const derived = (r: ContactRow) => `${r.first_name} ${r.last_name}`.trim() || r.company_name;
      // A display name that was only the names (or company) follows them when they change.
      const follows = !isNew && (s.display_name === undefined || s.display_name === base.display_name) && base.display_name === derived(base);
      if (s.display_name === undefined || s.display_name === '' || follows)
        row.display_name = s.display_name === '' || isNew || follows ? derived(row) : base.display_name;
      for (const k of ['emails', 'phone_numbers', 'addresses'] as const) if (entries[k]) row[k] = JSON.stringify(entries[k]);
      row.primary_email = primaryOf(JSON.parse(row.emails) as Entry[], 'email');
      row.primary_phone = primaryOf(JSON.parse(row.phone_numbers) as Entry[], 'number');
      row.updated_at = ctx.clock.now();
      const cols = [
        'type',
        'code',
        'title',
        'first_name',
        'last_name',
        'display_name',
        'company_name',
        'entry_status',
        'emails',
        'phone_numbers',
        'addresses',
        'primary_email',
        'primary_phone',
        'credit_limit',
        'default_discount_percentage',
        'tax_number',
        'place_of_supply',
        'currency_id',
        'payment_terms_id',
        'updated_at',
      ] as const;
      if (isNew) {
        const all = ['id', 'org_id', 'created_by', 'created_at', ...cols] as const;
        ctx.store.run(
          `INSERT INTO contacts (${all.join(', ')}) VALUES (${all.map((c) => `@${c}`).join(', ')})`,
          Object.fromEntries(all.map((c) => [c, row[c]])),
        );
      } else {
        ctx.store.run(
          `UPDATE contacts SET ${cols.map((c) => `${c} = @${c}`).join(', ')} WHERE id = @id`,
          Object.fromEntries([...cols, 'id' as const].map((c) => [c, row[c]])),
        );
      }
      return ctx.store.get<ContactRow>('SELECT * FROM contacts WHERE id = ?', row.id)!;
    });
  };

  r.post('/api/contacts', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('contact', 'create');
    const now = ctx.clock.now();
    const base: ContactRow = {
      id: newId(),
      org_id: c.org.id,
      type: 0,
      code: '',
      title: '',
      first_name: '',
      last_name: '',
      display_name: '',
      company_name: '',
      entry_status: 0,
      logo_url: '',
      customer_id: null,
      emails: '[]',
      phone_numbers: '[]',
      addresses: '[]',
      primary_email: '',
      primary_phone: '',
      created_by: displayName(c.user),
      created_at: now,
      updated_at: now,
      credit_limit: 0,
      default_discount_percentage: 0,
      tax_number: '',
      place_of_supply: '',
      currency_id: null,
      payment_terms_id: null,
      logo_key: null,
      external_ref: null,
    };
    const row = write(base, req, true);
    return created(contactJson(row, logoAddress(ctx, tenant, row.logo_key, row.logo_url)), 'Contact created');
  });

  r.put('/api/contacts/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('contact', 'update');
    const id = validateParam(req.params.id, uuid(), 'contact id');
    const row = ctx.store.get<ContactRow>('SELECT * FROM contacts WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!row) throw notFound('Contact not found');
    const saved = write(row, req, false);
    return ok(contactJson(saved, logoAddress(ctx, tenant, saved.logo_key, saved.logo_url)), 'Contact updated');
  });
}
