import { readText } from '../../session';
// Attribute records as the settings list shows them, and the dialog's values.

export const KIND_CAPTIONS = ['Email', 'Phone Number', 'Address', 'Tag', 'Unit', 'Payment Terms'] as const;
export const ALL_KINDS = [0, 1, 2, 3, 4, 5];
export const TAG_KIND = 3;
export const PAGE_SIZE = 10;

export interface AttributeRow {
  id: string;
  name: string;
  description: string;
  /** Captions as the list answers them ("Phone Number", "Custom", "Active"). */
  attribute_type: string;
  entry_type: string;
  entry_status: string;
  created_by: string;
  created_at: string;
}

export interface AttributeForm {
  name: string;
  description: string;
  attribute_type: number;
  entry_type: number;
  entry_status: number;
}

type Raw = Record<string, unknown>;
const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A kind given as its number or its caption; -1 when neither. */
export function kindNumber(value: unknown): number {
  if (typeof value === 'number' && value >= 0 && value < KIND_CAPTIONS.length) return value;
  const s = readText(value);
  if (/^\d$/.test(s) && Number(s) < KIND_CAPTIONS.length) return Number(s);
  return KIND_CAPTIONS.findIndex((c) => c.toLowerCase() === s.toLowerCase());
}

const kindCaption = (v: unknown) => KIND_CAPTIONS[kindNumber(v)] ?? readText(v);
const entryTypeCaption = (v: unknown) => (v === 0 || v === '0' ? 'Default' : v === 1 || v === '1' ? 'Custom' : readText(v));
const statusCaption = (v: unknown) => (v === 0 || v === '0' ? 'Active' : v === 1 || v === '1' ? 'Inactive' : readText(v));

/**
 * The list answer: rows in `items` and page data in `pagination`, under `data`, `data.data` or
 * `data.data.data`; without a page count, pages = max(1, ceil(total / 10)).
 */
export function readAttributePage(body: unknown): { items: AttributeRow[]; total: number; pages: number } {
  let holder: unknown = isObject(body) ? body.data : undefined;
  for (let i = 0; i < 3 && isObject(holder) && !Array.isArray(holder.items) && isObject(holder.data); i++) holder = holder.data;
  const h = isObject(holder) ? holder : {};
  const items = (Array.isArray(h.items) ? h.items : []).filter(isObject).map((a) => ({
    id: readText(a.id),
    name: readText(a.name),
    description: readText(a.description),
    attribute_type: kindCaption(a.attribute_type),
    entry_type: entryTypeCaption(a.entry_type),
    entry_status: statusCaption(a.entry_status),
    created_by: readText(a.created_by),
    created_at: readText(a.created_at),
  }));
  const p = isObject(h.pagination) ? h.pagination : {};
  const total = typeof p.total === 'number' ? p.total : items.length;
  const given = typeof p.totalPages === 'number' ? p.totalPages : typeof p.total_pages === 'number' ? p.total_pages : undefined;
  return { items, total, pages: given !== undefined && given >= 1 ? given : Math.max(1, Math.ceil(total / PAGE_SIZE)) };
}

/** The search of the loaded page: name, description, kind, entry type and status joined by blanks. */
export function matchesSearch(a: AttributeRow, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (q === '') return true;
  return [a.name, a.description, a.attribute_type, a.entry_type, a.entry_status].join(' ').toLowerCase().includes(q);
}

/** A new attribute starts on the filtered kind (Tag under "All"), Custom and Active. */
export function newAttributeForm(filter: number | 'all'): AttributeForm {
  return { name: '', description: '', attribute_type: filter === 'all' ? TAG_KIND : filter, entry_type: 1, entry_status: 0 };
}

/** A row back into the dialog's numbers: Default is 0, anything else 1; Inactive is 1, anything else 0. */
export function formOfRow(a: AttributeRow): AttributeForm {
  const kind = kindNumber(a.attribute_type);
  return {
    name: a.name,
    description: a.description,
    attribute_type: kind < 0 ? TAG_KIND : kind,
    entry_type: a.entry_type === 'Default' ? 0 : 1,
    entry_status: a.entry_status === 'Inactive' ? 1 : 0,
  };
}
