import { anyText } from '../../session';
// Pure pieces of the ticket creation form: reading the lookups and building the requests.

export const PRIORITIES = ['Low', 'Medium', 'High', 'Urgent'] as const;

export interface Person {
  /** `user_id` for agents, `id` for requesters and assignable agents. */
  key: string;
  name: string;
  email: string;
}

export interface CreateForm {
  title: string;
  description: string;
  /** "0".."3", or empty while unset. */
  priority: string;
  statusId: string;
  customerId: string;
  contactId: string;
}

const record = (x: unknown): x is Record<string, unknown> => typeof x === 'object' && x !== null;

/** The rows of an answer's `data`: a plain list or `data.items`. */
export function rowsOf(data: unknown): Record<string, unknown>[] {
  const list = Array.isArray(data) ? data : record(data) && Array.isArray(data.items) ? data.items : [];
  return list.filter(record);
}

export function peopleOf(data: unknown, keyField: 'user_id' | 'id'): Person[] {
  return rowsOf(data)
    .map((x) => ({ key: anyText(x[keyField]), name: anyText(x.user_name || x.name), email: anyText(x.email) }))
    .filter((p) => p.key !== '');
}

/** The next number: `code` in `data`, else `data` itself. */
export function nextNumberOf(data: unknown): string {
  if (record(data)) return anyText(data.code);
  return typeof data === 'string' || typeof data === 'number' ? String(data) : '';
}

/** The first status whose name is "open" in any letter case. */
export function openStatusOf(data: unknown): { id: string; name: string } | null {
  const s = rowsOf(data).find((x) => anyText(x.name).trim().toLowerCase() === 'open' && anyText(x.id) !== '');
  return s ? { id: anyText(s.id), name: anyText(s.name) } : null;
}

export function creationBody(form: CreateForm): Record<string, unknown> {
  const priority = Number.parseInt(form.priority, 10);
  const body: Record<string, unknown> = {
    title: form.title,
    description: form.description,
    priority: Number.isNaN(priority) ? 0 : priority,
    ticket_number: '',
  };
  if (form.statusId) body.ticket_status_id = form.statusId;
  if (form.contactId) body.contact_id = form.contactId;
  if (form.customerId) body.customer_id = form.customerId;
  return body;
}

const UNITS = ['B', 'KB', 'MB', 'GB'];

/** A file row's size: whole bytes, else one decimal in the largest unit that fits. */
export function fileSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return unit === 0 ? `${Math.round(value)} B` : `${value.toFixed(1)} ${UNITS[unit]}`;
}
