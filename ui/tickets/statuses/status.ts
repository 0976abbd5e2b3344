// The organization's ticket statuses: record, the five system states, and the
// readers and checks the status screens share.
import { optionalNumber, optionalText, readText } from '../../session';

export interface TicketStatus {
  id: string;
  name: string;
  order_number?: number;
  system_status?: number;
  status_name?: string;
  entry_status?: number;
  ticket_count?: number;
}

export const SYSTEM_STATES: ReadonlyArray<{ code: number; label: string }> = [
  { code: 0, label: 'Open' },
  { code: 1, label: 'In Progress' },
  { code: 2, label: 'Waiting for Customer' },
  { code: 3, label: 'Resolved' },
  { code: 4, label: 'Closed' },
];

export function systemStateLabel(code: unknown): string | undefined {
  return SYSTEM_STATES.find((s) => s.code === Number(code) && code !== null && code !== '')?.label;
}

type Raw = Record<string, unknown>;

function asRecord(value: unknown): Raw | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Raw) : undefined;
}

export function toTicketStatus(raw: unknown): TicketStatus {
  const r = asRecord(raw) ?? {};
  return {
    id: optionalText(r.id) ?? '',
    name: optionalText(r.name) ?? optionalText(r.ticket_status_name) ?? '',
    order_number: optionalNumber(r.order_number),
    system_status: optionalNumber(r.system_status),
    status_name: optionalText(r.status_name),
    entry_status: optionalNumber(r.entry_status),
    ticket_count: optionalNumber(r.ticket_count),
  };
}

/** A status to choose from, as the filter list gives it; the system state may come as text or as its code. */
export interface StatusOption {
  id: string;
  name: string;
  system_status: string;
}

export function statusOptionsOf(data: unknown): StatusOption[] {
  const list = asRecord(data) && Array.isArray((data as Raw).items) ? ((data as Raw).items as unknown[]) : Array.isArray(data) ? data : [];
  return list.flatMap((s) => {
    const r = asRecord(s);
    return r ? [{ id: readText(r.id), name: readText(r.name), system_status: readText(r.system_status) }] : [];
  });
}

export const STATUS_PAGE_SIZE = 10;

export interface StatusPage {
  items: TicketStatus[];
  total: number;
  totalPages: number;
}

/**
 * Reads a list answer in any of the shapes the server uses: `data` or a
 * `data` inside it, holding `items` or being the list itself.
 */
export function readStatusPage(body: unknown, limit = STATUS_PAGE_SIZE): StatusPage {
  const top = asRecord(body) ?? {};
  let data: unknown = top.data;
  const inner = asRecord(data);
  if (inner && inner.data !== undefined && inner.items === undefined) data = inner.data;
  const holder = asRecord(data);
  const list = Array.isArray(data) ? data : Array.isArray(holder?.items) ? (holder!.items as unknown[]) : [];
  const pagination = asRecord(holder?.pagination) ?? asRecord(inner?.pagination) ?? {};
  const items = list.map(toTicketStatus);
  const total = optionalNumber(pagination.total) ?? optionalNumber(top.total) ?? items.length;
  const totalPages = optionalNumber(pagination.total_pages) ?? optionalNumber(pagination.totalPages) ?? Math.max(1, Math.ceil(total / limit));
  return { items, total, totalPages: Math.max(1, totalPages) };
}

/** The record in a `get` answer: `data`, or the body itself. */
export function readStatus(body: unknown): TicketStatus {
  const top = asRecord(body) ?? {};
  return toTicketStatus(asRecord(top.data) ?? top);
}

/** An order number the server accepts: an integer of at least 1. */
export function parseOrderNumber(value: string | number): number | undefined {
  const s = String(value).trim();
  if (!/^[+-]?\d+$/.test(s)) return undefined;
  const n = Number(s);
  return Number.isSafeInteger(n) && n >= 1 ? n : undefined;
}

export interface StatusFormValues {
  id?: string;
  name: string;
  systemStatus: string;
  orderNumber: string;
}

export type StatusFormCheck =
  { ok: false; warning: string } | { ok: true; body: { name: string; order_number: number; system_status: number }; orderTaken: boolean };

/** Checks the dialog's input against the rows of the shown page. */
export function checkStatusForm(values: StatusFormValues, shown: readonly TicketStatus[]): StatusFormCheck {
  const name = values.name.trim();
  if (!name) return { ok: false, warning: 'Name is required' };
  const order = parseOrderNumber(values.orderNumber);
  if (order === undefined) return { ok: false, warning: 'Order number must be 1 or higher' };
  if (values.systemStatus === '' || systemStateLabel(values.systemStatus) === undefined) {
    return { ok: false, warning: 'Status is required' };
  }
  const orderTaken = shown.some((s) => s.id !== values.id && s.order_number === order);
  return { ok: true, body: { name, order_number: order, system_status: Number(values.systemStatus) }, orderTaken };
}
