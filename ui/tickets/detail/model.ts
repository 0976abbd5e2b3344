// The ticket detail's rules that need no screen: the view of a ticket, the
// open status and the move-back rule, the progress steps, status colours,
// SLA texts, copy text, linked-work labels and the live-details notes.
import { formatDuration } from '../slaClock';
import { normalizeTicket, type CustomFieldValueDisplay } from '../ticket';
import { optionalNumber, optionalString, readText } from '../../session';
import { statusOptionsOf, type StatusOption } from '../statuses/status';

type Raw = Record<string, unknown>;

const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);
const firstText = (...vs: unknown[]): string => vs.map(readText).find((t) => t !== '') ?? '';

export interface SlaView {
  sla_policy_name: string;
  sla_response_status: string;
  sla_resolution_status: string;
  sla_response_elapsed_minutes?: number;
  sla_response_target_minutes?: number;
  sla_resolution_elapsed_minutes?: number;
  sla_resolution_target_minutes?: number;
}

export interface TicketView extends SlaView {
  id: string;
  title: string;
  ticketNumber: string;
  status: string;
  description: string;
  created_at: string;
  assignee_id: string;
  assignee_user_id: string;
  assignee_name: string;
  customer_id: string;
  contact_id: string;
  customer_name: string;
  contact_name: string;
  code: string;
  priority?: number;
  custom_field_values: CustomFieldValueDisplay[];
  ticket_status_id: string;
}

export function emptyView(id: string): TicketView {
  return {
    id,
    title: '',
    ticketNumber: '',
    status: '',
    description: '',
    created_at: '',
    assignee_id: '',
    assignee_user_id: '',
    assignee_name: '',
    customer_id: '',
    contact_id: '',
    customer_name: '',
    contact_name: '',
    code: '',
    custom_field_values: [],
    ticket_status_id: '',
    sla_policy_name: '',
    sla_response_status: '',
    sla_resolution_status: '',
  };
}

/** The SLA part of an answer (a ticket or a status change). */
export function slaOf(raw: unknown): SlaView {
  const r = isObject(raw) ? raw : {};
  return {
    sla_policy_name: readText(r.sla_policy_name),
    sla_response_status: readText(r.sla_response_status),
    sla_resolution_status: readText(r.sla_resolution_status),
    sla_response_elapsed_minutes: optionalNumber(r.sla_response_elapsed_minutes),
    sla_response_target_minutes: optionalNumber(r.sla_response_target_minutes),
    sla_resolution_elapsed_minutes: optionalNumber(r.sla_resolution_elapsed_minutes),
    sla_resolution_target_minutes: optionalNumber(r.sla_resolution_target_minutes),
  };
}

/** What a status change answers: the new status's name, when given as text, and the ticket's SLA clocks. */
export interface StatusChange extends SlaView {
  ticket_status_name?: string;
  status_name?: string;
}

export function statusChangeOf(raw: unknown): StatusChange {
  const r = isObject(raw) ? raw : {};
  return { ticket_status_name: optionalString(r.ticket_status_name), status_name: optionalString(r.status_name), ...slaOf(r) };
}

/** What opening a ticket answers: whether the reader is one of the organization's agents. */
export interface Opened {
  is_agent: boolean;
}

export function openedOf(raw: unknown): Opened {
  return { is_agent: isObject(raw) && raw.is_agent === true };
}

export function viewOf(raw: unknown, id: string): TicketView {
  const r = isObject(raw) ? raw : {};
  const t = normalizeTicket(r);
  return {
    id: t.id || id,
    title: readText(r.title),
    ticketNumber: readText(r.ticket_number),
    status: firstText(r.ticket_status_name, r.status_name),
    description: readText(r.description),
    created_at: readText(r.created_at),
    assignee_id: t.assigned_agent_id ?? '',
    assignee_user_id: readText(r.assigned_agent_user_id),
    assignee_name: t.assigned_agent_name ?? '',
    customer_id: t.customer_id ?? '',
    contact_id: t.contact_id ?? '',
    customer_name: t.customer_name ?? '',
    contact_name: t.contact_name ?? '',
    code: t.code ?? '',
    priority: optionalNumber(r.priority),
    custom_field_values: t.custom_field_values,
    ticket_status_id: readText(r.ticket_status_id),
    ...slaOf(r),
  };
}

export { statusOptionsOf, type StatusOption };

/**
 * The open status. The filter list may report the system state as the text
 * "open" or as its code 0; both mean the same state, and taking only the text
 * would let a progressed ticket move back to Open on servers that send codes.
 */
export function openStatusOf(options: readonly StatusOption[]): StatusOption | undefined {
  return options.find((o) => o.system_status.trim().toLowerCase() === 'open' || o.system_status.trim() === '0');
}

export interface HistoryEntry {
  ticket_status_id: string;
  status_name: string;
  changed_at: string;
  changed_by_name: string;
}

export function historyOf(data: unknown): HistoryEntry[] {
  const list = Array.isArray(data) ? data : isObject(data) && Array.isArray(data.items) ? data.items : [];
  return list.filter(isObject).map((h) => ({
    ticket_status_id: readText(h.ticket_status_id),
    status_name: readText(h.status_name),
    changed_at: readText(h.changed_at),
    changed_by_name: readText(h.changed_by_name),
  }));
}

/** True once some history entry names a status other than the open one. */
export function hasProgressed(options: readonly StatusOption[], history: readonly HistoryEntry[]): boolean {
  const open = openStatusOf(options);
  return !!open && history.some((h) => h.ticket_status_id !== '' && h.ticket_status_id !== open.id);
}

/** Whether choosing `statusId` would move a progressed ticket back to Open. */
export function isMoveBack(statusId: string, options: readonly StatusOption[], history: readonly HistoryEntry[]): boolean {
  const open = openStatusOf(options);
  return !!open && statusId === open.id && hasProgressed(options, history);
}

export interface Step {
  name: string;
  statusId: string;
  time: string;
  changedBy: string;
  current: boolean;
  first: boolean;
}

export function stepsOf(history: readonly HistoryEntry[], view: Pick<TicketView, 'status' | 'ticket_status_id' | 'created_at'>): Step[] {
  if (history.length === 0) {
    if (!view.status && !view.ticket_status_id) return [];
    return [{ name: view.status || 'Open', statusId: view.ticket_status_id, time: view.created_at, changedBy: '', current: true, first: true }];
  }
  const sorted = [...history].sort((a, b) => Date.parse(a.changed_at) - Date.parse(b.changed_at));
  return sorted.map((h, i) => ({
    name: h.status_name,
    statusId: h.ticket_status_id,
    time: h.changed_at,
    changedBy: h.changed_by_name,
    current: i === sorted.length - 1,
    first: i === 0,
  }));
}

export type StatusTone = 'blue' | 'amber' | 'green' | 'grey' | 'purple' | 'slate';

export function statusTone(name: string): StatusTone {
  const n = name.trim().toLowerCase();
  if (n === 'open') return 'blue';
  if (n === 'in progress' || n === 'inprogress') return 'amber';
  if (n === 'resolved') return 'green';
  if (n === 'closed') return 'grey';
  if (n === 'waiting' || n.includes('customer')) return 'purple';
  return 'slate';
}

export const TONE_CLASSES: Record<StatusTone, { button: string; dot: string }> = {
  blue: { button: 'border-blue-200 bg-blue-50 text-blue-700 dark:border-blue-800 dark:bg-blue-950 dark:text-blue-200', dot: 'bg-blue-500' },
  amber: { button: 'border-amber-200 bg-amber-50 text-amber-800 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200', dot: 'bg-amber-500' },
  green: { button: 'border-green-200 bg-green-50 text-green-700 dark:border-green-800 dark:bg-green-950 dark:text-green-200', dot: 'bg-green-500' },
  grey: { button: 'border-gray-200 bg-gray-100 text-gray-700 dark:border-gray-700 dark:bg-gray-800 dark:text-gray-200', dot: 'bg-gray-400' },
  purple: { button: 'border-purple-200 bg-purple-50 text-purple-700 dark:border-purple-800 dark:bg-purple-950 dark:text-purple-200', dot: 'bg-purple-500' },
  slate: { button: 'border-line bg-slate-50 text-fg dark:bg-slate-800', dot: 'bg-slate-400' },
};

export const DESCRIPTION_LIMIT = 120;

/** The shortened description, or null when it fits. */
export function shortDescription(description: string): string | null {
  if (description.length <= DESCRIPTION_LIMIT) return null;
  return `${description.slice(0, DESCRIPTION_LIMIT).trimEnd()}…`;
}

export type SlaKind = 'breached' | 'met' | 'running' | 'other';

/** The short text of one clock, or null when the clock is not shown. */
export function slaText(status: string, elapsed?: number, target?: number): { text: string; kind: SlaKind } | null {
  if (!status || status === 'na') return null;
  const kind: SlaKind = status === 'breached' || status === 'met' || status === 'running' ? status : 'other';
  if (elapsed === undefined || target === undefined || !(target > 0)) return { text: status, kind };
  if (status === 'breached') return { text: `${formatDuration(Math.max(0, elapsed - target))} over`, kind };
  if (status === 'met') return { text: 'met', kind };
  return { text: `${formatDuration(Math.max(0, target - elapsed))} left`, kind };
}

export function slaClocks(v: SlaView): { label: 'Resp' | 'Resolution'; text: string; kind: SlaKind }[] {
  const out: { label: 'Resp' | 'Resolution'; text: string; kind: SlaKind }[] = [];
  const resp = slaText(v.sla_response_status, v.sla_response_elapsed_minutes, v.sla_response_target_minutes);
  if (resp) out.push({ label: 'Resp', ...resp });
  const res = slaText(v.sla_resolution_status, v.sla_resolution_elapsed_minutes, v.sla_resolution_target_minutes);
  if (res) out.push({ label: 'Resolution', ...res });
  return out;
}

export function customerLabel(v: Pick<TicketView, 'code' | 'customer_name'>): string {
  if (!v.customer_name) return '';
  return v.code ? `${v.code} · ${v.customer_name}` : v.customer_name;
}

export function copyText(v: TicketView, locale?: string): string {
  const created = v.created_at && !Number.isNaN(Date.parse(v.created_at)) ? new Date(v.created_at).toLocaleString(locale) : '';
  const lines: [string, string][] = [
    ['Ticket', v.ticketNumber],
    ['Title', v.title],
    ['Status', v.status || 'Open'],
    ['Customer', customerLabel(v)],
    ['Contact', v.contact_name],
    ['Assigned To', v.assignee_name],
    ['Description', v.description],
    ['SLA', v.sla_policy_name],
    ['Created At', created],
  ];
  return lines
    .filter(([, value]) => value !== '')
    .map(([k, value]) => `${k}: ${value}`)
    .join('\n');
}

export interface Participant {
  id: string;
  user_id: string;
  user_name: string;
  email: string;
  type: number;
  last_read_at: string;
}

export function participantsOf(data: unknown): Participant[] {
  const list = Array.isArray(data) ? data : isObject(data) && Array.isArray(data.items) ? data.items : [];
  return list.filter(isObject).map((p) => ({
    id: readText(p.id),
    user_id: readText(p.user_id),
    user_name: readText(p.user_name),
    email: readText(p.email) || readText(p.user_email),
    type: optionalNumber(p.type) ?? 0,
    last_read_at: readText(p.last_read_at),
  }));
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function isAssignedParticipant(p: Participant, assigneeName: string): boolean {
  return assigneeName.trim() !== '' && sameName(p.user_name, assigneeName);
}

/** The assigned participant first, the others in the order received. */
export function orderParticipants(list: readonly Participant[], assigneeName: string): Participant[] {
  const i = list.findIndex((p) => isAssignedParticipant(p, assigneeName));
  return i <= 0 ? [...list] : [list[i], ...list.slice(0, i), ...list.slice(i + 1)];
}

export interface Link {
  id: string;
  remote_app: string;
  remote_type: string;
  remote_ref: string;
  remote_status: string;
  remote_updated_at: string;
}

export function linkOf(raw: unknown): Link {
  const l = isObject(raw) ? raw : {};
  return {
    id: readText(l.id),
    remote_app: readText(l.remote_app),
    remote_type: readText(l.remote_type),
    remote_ref: readText(l.remote_ref),
    remote_status: readText(l.remote_status),
    remote_updated_at: readText(l.remote_updated_at),
  };
}

export function linksOf(data: unknown): Link[] {
  return Array.isArray(data) ? data.map(linkOf) : [];
}

export const TRACKER_APP = 'omberly-projects';
export const OWN_APP = 'tavrix';

export function appLabel(app: string): string {
  if (app === TRACKER_APP) return 'OmberlyProjects';
  if (app === OWN_APP) return 'Tavrix';
  return app;
}

export const isProjectIssue = (l: Link) => l.remote_app === TRACKER_APP && l.remote_type === 'issue';

export function isOpenProjectIssue(l: Link): boolean {
  const s = l.remote_status.trim().toLowerCase();
  return isProjectIssue(l) && s !== 'done' && s !== 'closed';
}

export function linkStatusPill(status: string): { text: string; tone: 'green' | 'blue' | 'grey' } {
  const s = status.trim().toLowerCase();
  const tone = s === 'done' || s === 'closed' ? 'green' : ['in_progress', 'ready_for_qa', 'in_review'].includes(s) ? 'blue' : 'grey';
  return { text: status ? status.replace(/_/g, ' ') : 'unknown', tone };
}

export function liveNote(reason: string, httpStatus: number): string {
  switch (reason) {
    case 'connect_client_not_configured':
      return 'Live details are not enabled on this server yet. Showing the last known state.';
    case 'not_granted':
      return 'This workspace has not granted Tavrix access to read that app. Showing the last known state.';
    case 'remote_not_found':
      return 'The linked record no longer exists in the other app.';
    default:
      return httpStatus === 0 ? 'The other app could not be reached.' : 'The other app could not be reached right now. Showing the last known state.';
  }
}

/** The message under "Bug title", or null when the title is fine (empty reads as not yet typed). */
export function bugTitleProblem(title: string): string | null {
  const t = title.trim();
  if (t.length === 1) return 'Give the bug a title of at least 2 characters.';
  if (t.length > 500) return 'Titles are limited to 500 characters.';
  return null;
}

export const bugTitleValid = (title: string) => {
  const n = title.trim().length;
  return n >= 2 && n <= 500;
};

export function shortDate(value: string, locale?: string, withTime = false): string {
  const ms = Date.parse(value);
  if (Number.isNaN(ms)) return '';
  return new Date(ms).toLocaleString(
    locale,
    withTime ? { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' } : { month: 'short', day: '2-digit' },
  );
}
