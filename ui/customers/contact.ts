// The contact record (a person, a customer organization or a supplier) with its
// sub-records, the overview and associations, and the display rules the
// contact screens share.
import { listPagination, optionalNumber, optionalText } from '../session';

export const CONTACT_TYPES = { contact: 0, customer: 1, supplier: 2 } as const;
export type ContactType = (typeof CONTACT_TYPES)[keyof typeof CONTACT_TYPES];

/** A label of an e-mail, phone or address entry: a text, or an attribute object. */
export type AttributeLabel = string | { id?: string; name?: string };

interface LabelFields {
  attribute_id?: string;
  attribute_value_id?: string;
  attribute_label?: AttributeLabel;
  attribute_value?: { id?: string; name?: string };
}

export interface EmailEntry extends LabelFields {
  email: string;
  is_primary: boolean;
}

export interface PhoneEntry extends LabelFields {
  country_id?: string;
  number: string;
  is_primary: boolean;
}

export interface AddressEntry extends LabelFields {
  line1?: string;
  line2?: string;
  city?: string;
  region?: string;
  postal_code?: string;
  country_id?: string;
  latitude?: string;
  longitude?: string;
}

export interface Contact {
  id: string;
  type?: number;
  code?: string;
  title?: string;
  first_name?: string;
  last_name?: string;
  name?: string;
  display_name?: string;
  company_name?: string;
  entry_status?: number;
  logo_url?: string;
  credit_limit?: number;
  default_discount_percentage?: number;
  tax_number?: string;
  place_of_supply?: string;
  currency_id?: string;
  payment_terms_id?: string;
  emails: EmailEntry[];
  phone_numbers: PhoneEntry[];
  addresses: AddressEntry[];
  created_by?: string;
  created_at?: string;
  /** The primary e-mail and phone as list answers carry them. */
  email?: string;
  phone?: string;
}

export interface RecentTicket {
  id: string;
  ticket_number?: string;
  title?: string;
  description?: string;
  status?: string;
  priority?: string;
  created_at?: string;
}

export interface ContactOverview {
  display_name: string;
  company_name: string;
  primary_email: string;
  primary_phone: string;
  entry_status?: number;
  logo_url: string;
  stats: { total_tickets: number; open_tickets: number; bugs_raised: number; last_activity: string };
  recent_tickets: RecentTicket[];
}

export interface Association {
  id: string;
  contact_id: string;
  associated_id: string;
  related_name: string;
  contact: { display_name: string; company_name: string; email: string; phone_number: string };
}

type Raw = Record<string, unknown>;

function isObject(value: unknown): value is Raw {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function idOf(value: unknown): string | undefined {
  return isObject(value) ? optionalText(value.id) : undefined;
}

function entries<T>(value: unknown, read: (raw: Raw) => T): T[] {
  return Array.isArray(value) ? value.filter(isObject).map(read) : [];
}

export function normalizeContact(raw: unknown): Contact {
  const r = isObject(raw) ? raw : {};
  return {
    ...(r as Partial<Contact>),
    id: optionalText(r.id) ?? '',
    type: optionalNumber(r.type),
    entry_status: optionalNumber(r.entry_status),
    currency_id: optionalText(r.currency_id) ?? idOf(r.currency),
    payment_terms_id: optionalText(r.payment_terms_id) ?? idOf(r.payment_terms),
    emails: entries(r.emails, (e) => ({ ...(e as Partial<EmailEntry>), email: optionalText(e.email) ?? '', is_primary: e.is_primary === true })),
    phone_numbers: entries(r.phone_numbers, (p) => ({
      ...(p as Partial<PhoneEntry>),
      number: optionalText(p.number) ?? '',
      is_primary: p.is_primary === true,
    })),
    addresses: entries(r.addresses, (a) => a as AddressEntry),
  };
}

/** The label of an entry as text: `attribute_label` (text or object), else `attribute_value`'s name. */
export function entryLabel(entry: LabelFields): string {
  const l = entry.attribute_label;
  if (typeof l === 'string' && l !== '') return l;
  if (isObject(l) && optionalText(l.name)) return optionalText(l.name)!;
  return optionalText(entry.attribute_value?.name) ?? '';
}

export function normalizeOverview(raw: unknown): ContactOverview {
  const r = isObject(raw) ? raw : {};
  const s = isObject(r.stats) ? r.stats : {};
  return {
    display_name: optionalText(r.display_name) ?? '',
    company_name: optionalText(r.company_name) ?? '',
    primary_email: optionalText(r.primary_email) ?? '',
    primary_phone: optionalText(r.primary_phone) ?? '',
    entry_status: optionalNumber(r.entry_status),
    logo_url: optionalText(r.logo_url) ?? '',
    stats: {
      total_tickets: optionalNumber(s.total_tickets) ?? 0,
      open_tickets: optionalNumber(s.open_tickets) ?? 0,
      bugs_raised: optionalNumber(s.bugs_raised) ?? 0,
      last_activity: optionalText(s.last_activity) || '-',
    },
    recent_tickets: entries(r.recent_tickets, (t) => ({
      id: optionalText(t.id) ?? '',
      ticket_number: optionalText(t.ticket_number),
      title: optionalText(t.title),
      description: optionalText(t.description) ?? optionalText(t.Description),
      status: optionalText(t.status),
      priority: optionalText(t.priority),
      created_at: optionalText(t.created_at),
    })),
  };
}

export function normalizeAssociation(raw: unknown): Association {
  const r = isObject(raw) ? raw : {};
  const c = isObject(r.contact) ? r.contact : {};
  return {
    id: optionalText(r.id) ?? '',
    contact_id: optionalText(r.contact_id) ?? '',
    associated_id: optionalText(r.associated_id) ?? '',
    related_name: optionalText(r.related_name) ?? '',
    contact: {
      display_name: optionalText(c.display_name) ?? '',
      company_name: optionalText(c.company_name) ?? '',
      email: optionalText(c.email) ?? '',
      phone_number: optionalText(c.phone_number) ?? '',
    },
  };
}

/** The record at the other end of an association, seen from `viewedId`. */
export function otherEnd(a: Pick<Association, 'contact_id' | 'associated_id'>, viewedId: string): string {
  return a.contact_id === viewedId ? a.associated_id : a.contact_id;
}

export interface ContactPage {
  items: Contact[];
  total: number;
  totalPages: number;
}

/**
 * A list answer: rows in `data.items` or `data.data.items`; pages from `totalPages` or
 * `total_pages`, else max(1, ceil(total / page size)).
 */
export function readContactPage(body: unknown, pageSize: number): ContactPage {
  const data = isObject(body) ? body.data : undefined;
  const holder = isObject(data) && Array.isArray(data.items) ? data : isObject(data) && isObject(data.data) ? data.data : {};
  const items = Array.isArray(holder.items) ? holder.items.map(normalizeContact) : [];
  const p = (isObject(holder.pagination) ? holder.pagination : listPagination(body)) ?? {};
  const total = optionalNumber(p.total) ?? items.length;
  const given = optionalNumber(p.totalPages) ?? optionalNumber(p.total_pages);
  const totalPages = given !== undefined && given >= 1 ? Math.floor(given) : Math.max(1, Math.ceil(total / pageSize));
  return { items, total, totalPages };
}

/** Initials of a name: the first letters of its first two words, upper-cased; "?" without a name. */
export function initials(name: string | undefined): string {
  const words = (name ?? '').split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  return words
    .slice(0, 2)
    .map((w) => w.charAt(0).toUpperCase())
    .join('');
}

/** What pickers show for a record: the code, a spaced hyphen and the display name (or name). */
export function pickerLabel(c: Pick<Contact, 'code' | 'display_name' | 'name'>): string {
  const name = c.display_name || c.name || '';
  return [c.code, name].filter(Boolean).join(' - ');
}

export const PRIORITY_NAMES = ['Low', 'Medium', 'High', 'Urgent'] as const;

export function priorityName(priority: unknown): string {
  const n = optionalNumber(priority);
  return n !== undefined && Number.isInteger(n) && n >= 0 && n <= 3 ? PRIORITY_NAMES[n] : 'Unknown';
}

const PRIORITY_BADGE: Record<string, string> = {
  Low: 'bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-200',
  Medium: 'bg-yellow-100 text-yellow-800 dark:bg-yellow-900/50 dark:text-yellow-200',
  High: 'bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200',
  Urgent: 'bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200',
};

/** Badge colours by priority name: Low blue, Medium yellow, High orange, Urgent red, other muted. */
export function priorityBadgeClass(name: string): string {
  return PRIORITY_BADGE[name] ?? 'bg-surface-muted text-fg-muted';
}

/** A status name as the contact screens show it: "Open" when missing. */
export function statusName(name: string | undefined | null): string {
  return name && name.trim() !== '' ? name : 'Open';
}

/** A return path that stays inside the application: a path beginning with one slash. */
export function safeReturnPath(from: string | null | undefined): string | null {
  if (!from || !from.startsWith('/') || from.startsWith('//') || from.startsWith('/\\')) return null;
  return from;
}
