// The ticket record as every ticket screen reads it, and the one place where
// the server's several spellings of the same member are folded together.
import { anyText, optionalNumber, optionalText } from '../session';

export interface CustomFieldValueDisplay {
  field_definition_id?: string;
  field_label?: string;
  value?: string;
  display_value: string;
  display_color: string;
}

export type SlaClockStatus = 'na' | 'running' | 'met' | 'breached';

export interface Ticket {
  id: string;
  ticket_number?: string;
  title?: string;
  description?: string;
  priority?: number;
  ticket_status_id?: string;
  ticket_status_name?: string;
  assigned_agent_id: string | null;
  assigned_agent_name: string | null;
  contact_id?: string;
  contact_name?: string;
  customer_id?: string;
  customer_name?: string;
  code?: string;
  created_by_name: string;
  created_at?: string;
  updated_at?: string;
  last_message_at: string | null;
  last_message_preview: string | null;
  /** Who wrote the message of the preview; null when the server does not say. */
  last_message_sender_name: string | null;
  activity_at?: string;
  unread_count: number;
  sla_policy_name?: string;
  sla_response_status?: SlaClockStatus | string;
  sla_resolution_status?: SlaClockStatus | string;
  sla_response_elapsed_minutes?: number;
  sla_response_target_minutes?: number;
  sla_resolution_elapsed_minutes?: number;
  sla_resolution_target_minutes?: number;
  sla_resolution_reached_at?: string | null;
  sla_policy_breached?: boolean;
  custom_field_values: CustomFieldValueDisplay[];
}

type Raw = Record<string, unknown>;

function isObject(value: unknown): value is Raw {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function nonEmpty(...values: unknown[]): string | undefined {
  for (const v of values) {
    const t = optionalText(v);
    if (t !== undefined && t !== '') return t;
  }
  return undefined;
}

export function normalizeCustomFieldValue(raw: unknown): CustomFieldValueDisplay {
  const v = isObject(raw) ? raw : {};
  const value = optionalText(v.value);
  return {
    field_definition_id: optionalText(v.field_definition_id),
    field_label: optionalText(v.field_label),
    value,
    display_value: optionalText(v.display_value) ?? value ?? '',
    display_color: optionalText(v.display_color) ?? '',
  };
}

/** Normalizes one ticket row as received from any ticket list or detail answer. */
export function normalizeTicket(raw: unknown): Ticket {
  const r = isObject(raw) ? raw : {};
  const contact = isObject(r.contact) ? r.contact : {};
  const customer = isObject(r.customer) ? r.customer : {};
  const lastMessageAt = nonEmpty(r.last_message_at) ?? null;
  const lastPreview = optionalText(r.last_message_preview) ?? null;
  const unread = optionalNumber(r.unread_count);

  return {
    ...(r as Partial<Ticket>),
    id: optionalText(r.id) ?? '',
    ticket_status_name: nonEmpty(r.status_name, r.ticket_status_name),
    assigned_agent_id: nonEmpty(r.assigned_agent_id) ?? null,
    assigned_agent_name: nonEmpty(r.assigned_agent_name) ?? null,
    contact_id: nonEmpty(r.contact_id, contact.id),
    contact_name: nonEmpty(r.contact_name, contact.display_name, contact.name),
    customer_id: nonEmpty(r.customer_id, customer.id),
    customer_name: nonEmpty(r.customer_name, customer.display_name, customer.name),
    code: nonEmpty(r.code, customer.code),
    unread_count: unread !== undefined && unread > 0 ? unread : 0,
    created_by_name: nonEmpty(r.created_by_name, r.created_by) ?? 'Unknown',
    last_message_at: lastMessageAt,
    last_message_preview: lastPreview,
    last_message_sender_name: nonEmpty(r.last_message_sender_name) ?? null,
    activity_at: nonEmpty(r.last_message_at, r.updated_at, r.activity_at, r.created_at),
    custom_field_values: Array.isArray(r.custom_field_values) ? r.custom_field_values.map(normalizeCustomFieldValue) : [],
  };
}

/** What a creation answers: the new ticket's id, '' when the answer names none. */
export interface CreatedTicket {
  id: string;
}

export function createdTicketOf(data: unknown): CreatedTicket {
  return { id: typeof data === 'object' && data !== null ? anyText((data as Record<string, unknown>).id) : '' };
}

export function normalizeTickets(rows: unknown): Ticket[] {
  return Array.isArray(rows) ? rows.map(normalizeTicket) : [];
}

/** Title as shown on every ticket screen. */
export function ticketTitle(ticket: Pick<Ticket, 'title'>): string {
  return ticket.title && ticket.title.trim() !== '' ? ticket.title : 'Untitled';
}

/** A contact record as choices show it: "{code} - {name}", the name alone when it has no code. */
export function codeAndName(code: unknown, name: unknown): string {
  const c = typeof code === 'string' || typeof code === 'number' ? String(code).trim() : '';
  const n = typeof name === 'string' || typeof name === 'number' ? String(name) : '';
  return c ? `${c} - ${n}` : n;
}

export const PRIORITY_LABELS = ['Low', 'Medium', 'High', 'Urgent'] as const;
export type PriorityLabel = (typeof PRIORITY_LABELS)[number];

export const PRIORITY_OPTIONS: ReadonlyArray<{ value: number; label: PriorityLabel }> = PRIORITY_LABELS.map((label, value) => ({ value, label }));

function priorityIndex(priority: unknown): number | undefined {
  const n = optionalNumber(priority);
  return n !== undefined && Number.isInteger(n) && n >= 0 && n <= 3 ? n : undefined;
}

/** A missing or unknown priority reads "Low": cards never show a blank priority. */
export function priorityLabel(priority: unknown): PriorityLabel {
  return PRIORITY_LABELS[priorityIndex(priority) ?? 0];
}

// Badge classes per level, rising from grey-green to red.
const PRIORITY_CLASSES = [
  'bg-emerald-50 text-emerald-700 border-emerald-200 dark:bg-emerald-950 dark:text-emerald-300 dark:border-emerald-800',
  'bg-yellow-50 text-yellow-800 border-yellow-200 dark:bg-yellow-950 dark:text-yellow-300 dark:border-yellow-800',
  'bg-orange-50 text-orange-700 border-orange-200 dark:bg-orange-950 dark:text-orange-300 dark:border-orange-800',
  'bg-red-50 text-red-700 border-red-200 dark:bg-red-950 dark:text-red-300 dark:border-red-800',
] as const;

export function priorityClasses(priority: unknown): string {
  return PRIORITY_CLASSES[priorityIndex(priority) ?? 0];
}
