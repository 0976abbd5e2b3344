// The knowledge base's entries, products, filters and the entry form, as plain functions.
import type { TenantAnswer } from '../../session';
import { stringOnly } from '../../session';

export const PAGE_SIZE = 10;
/** The product filter's value for entries without a product. */
export const NEEDS_PRODUCT = '__needs_product__';

export type Visibility = 'internal' | 'public';

export interface Entry {
  id: string;
  question: string;
  answer: string;
  link: string;
  tags: string[];
  /** Normalised; null when the stored value is not a valid one. */
  visibility: Visibility | null;
  product: string;
  needs_product: boolean;
  suggested_product: string;
}

export interface Product {
  value: string;
  label: string;
  general: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** `internal` or `public` after trimming and lower-casing; anything else is not set. */
export function normaliseVisibility(v: unknown): Visibility | null {
  const s = typeof v === 'string' ? v.trim().toLowerCase() : '';
  return s === 'internal' || s === 'public' ? s : null;
}

/** Tags as a list; older entries hold one comma-separated string. */
export function tagsOf(v: unknown): string[] {
  if (Array.isArray(v)) return v.filter((t): t is string => typeof t === 'string' && t.trim() !== '').map((t) => t.trim());
  return typeof v === 'string' ? splitTags(v) : [];
}

/** The tags box split at commas, each trimmed, empty ones dropped. */
export function splitTags(box: string): string[] {
  return box
    .split(',')
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

export function readEntry(v: unknown): Entry | null {
  if (!isObject(v) || typeof v.id !== 'string') return null;
  return {
    id: v.id,
    question: stringOnly(v.question),
    answer: stringOnly(v.answer),
    link: stringOnly(v.link),
    tags: tagsOf(v.tags),
    visibility: normaliseVisibility(v.visibility),
    product: stringOnly(v.product),
    needs_product: v.needs_product === true,
    suggested_product: stringOnly(v.suggested_product),
  };
}

/** A page of entries with the list's total and page count. */
export interface EntryPage {
  items: Entry[];
  total: number;
  pages: number;
}

/** The rows, total and page count of a list answer. */
export function readEntryPage(body: unknown): EntryPage {
  const b = isObject(body) ? body : {};
  const data = b.data;
  const rows: unknown[] = Array.isArray(data)
    ? data
    : isObject(data) && Array.isArray(data.items)
      ? data.items
      : isObject(data) && Array.isArray(data.data)
        ? data.data
        : [];
  const items = rows.map(readEntry).filter((e): e is Entry => e !== null);
  const pagination = isObject(data) && isObject(data.pagination) ? data.pagination : isObject(b.pagination) ? b.pagination : {};
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);
  const total = num(pagination.total) ?? num(b.total) ?? items.length;
  const pages = num(pagination.total_pages) ?? num(pagination.totalPages) ?? Math.max(1, Math.ceil(total / PAGE_SIZE));
  return { items, total, pages: Math.max(1, Math.floor(pages)) };
}

/** Products with a text `value` and `label`; others are ignored. */
export function readProducts(body: unknown): Product[] {
  const data = isObject(body) ? body.data : undefined;
  if (!Array.isArray(data)) return [];
  return data
    .filter((p): p is Record<string, unknown> => isObject(p) && typeof p.value === 'string' && typeof p.label === 'string')
    .map((p) => ({ value: p.value as string, label: p.label as string, general: p.general === true }));
}

export interface Filters {
  page: number;
  q: string;
  visibility: '' | Visibility;
  /** Empty, a product value, or NEEDS_PRODUCT. */
  product: string;
}

export type ListQuery = Record<string, string | number | boolean>;

export function listQuery(f: Filters): ListQuery {
  const query: ListQuery = { page: f.page, limit: PAGE_SIZE };
  if (f.q.trim() !== '') query.q = f.q.trim();
  if (f.visibility) query.visibility = f.visibility;
  if (f.product === NEEDS_PRODUCT) query.needs_product = true;
  else if (f.product) query.product = f.product;
  return query;
}

export function productLabel(products: Product[], value: string): string {
  return products.find((p) => p.value === value)?.label ?? value;
}

/** The empty list's title and text, by the first matching case. */
export function emptyState(f: Filters, products: Product[]): { title: string; text: string } {
  const filtered = f.q.trim() !== '' || f.visibility !== '' || f.product !== '';
  const title = filtered ? 'No Matching Entries' : 'No Knowledge Base Entries Yet';
  let body = 'Add questions and answers to help your team and customers find information faster.';
  if (f.product === NEEDS_PRODUCT) body = 'Every article has a product.';
  else if (f.product) body = `No ${productLabel(products, f.product)} articles match.`;
  else if (f.visibility === 'public')
    body = 'No article has been published to customer-facing search yet. Open an internal article and set its visibility to Public.';
  else if (f.visibility === 'internal') body = 'No internal-only articles. Newly created articles start here until they are published.';
  return { title, text: body };
}

export interface EntryForm {
  question: string;
  answer: string;
  link: string;
  tags: string;
  visibility: Visibility;
  /** Whether the visibility goes into the saved body. */
  sendVisibility: boolean;
  product: string;
  suggestion: string;
  /** The entry being edited had no product. */
  hadNoProduct: boolean;
}

export const newEntryForm = (): EntryForm => ({
  question: '',
  answer: '',
  link: '',
  tags: '',
  visibility: 'internal',
  sendVisibility: true,
  product: '',
  suggestion: '',
  hadNoProduct: false,
});

/** The form of an entry read for editing; a stored string of tags is shown as stored. */
export function formOfEntry(raw: unknown): EntryForm {
  const e = isObject(raw) ? raw : {};
  const visibility = normaliseVisibility(e.visibility);
  const needs = e.needs_product === true || stringOnly(e.product) === '';
  return {
    question: stringOnly(e.question),
    answer: stringOnly(e.answer),
    link: stringOnly(e.link),
    tags: Array.isArray(e.tags) ? tagsOf(e.tags).join(', ') : stringOnly(e.tags),
    visibility: visibility ?? 'internal',
    sendVisibility: visibility !== null,
    product: needs ? '' : stringOnly(e.product),
    suggestion: needs ? stringOnly(e.suggested_product) : '',
    hadNoProduct: needs,
  };
}

export interface EntryBody {
  question: string;
  answer: string;
  link: string;
  tags: string[];
  visibility?: Visibility;
  product?: string;
}

export function entryBody(f: EntryForm): EntryBody {
  return {
    question: f.question.trim(),
    answer: f.answer.trim(),
    link: f.link.trim(),
    tags: splitTags(f.tags),
    ...(f.sendVisibility ? { visibility: f.visibility } : {}),
    ...(f.product ? { product: f.product } : {}),
  };
}

/** The warning that stops a save before it is sent, if any. */
export function formProblem(f: EntryForm, products: Product[]): string | null {
  if (f.question.trim() === '') return 'Question is required';
  if (f.answer.trim() === '') return 'Answer is required';
  if (products.length > 0 && !f.product) return 'Choose the product this article is about';
  return null;
}

/** OK, and `success` true when the body has one. */
export function saveSucceeded(a: TenantAnswer): boolean {
  return a.ok && (!('success' in a.body) || a.body.success === true);
}

export function saveFailureText(a: TenantAnswer): string {
  const { errors, message } = a.body as { errors?: unknown; message?: unknown };
  if (typeof errors === 'string' && errors.trim() !== '') return errors;
  if (typeof message === 'string' && message.trim() !== '') return message;
  return 'Failed to save';
}

export function savedToast(editing: boolean, sent: Visibility | undefined): string {
  const base = editing ? 'Entry updated' : 'Entry created';
  if (sent === 'public') return `${base} and published to customer-facing search`;
  if (sent) return `${base} as internal only`;
  return base;
}

/** The hint under the product choice. */
export function productHint(f: EntryForm, products: Product[], editing: boolean): string | null {
  if (editing && f.hadNoProduct && !f.product) {
    return f.suggestion
      ? `This article has no product yet. Its tags suggest ${productLabel(products, f.suggestion)} — check and choose before saving.`
      : 'This article has no product yet. Choose the one it is about before saving.';
  }
  const chosen = products.find((p) => p.value === f.product);
  if (!chosen) return null;
  return chosen.general ? 'WhatsApp answers customers of every product from it.' : 'WhatsApp answers customers who chose this product from it, and only them.';
}
