// The participants report as the page reads it: the server's record (counted
// in SQL), the page's own filters over it, the query, and the texts of its
// cells. Pure functions, so the screen only renders them.
import { presetDates } from '../ticket/model';
import type { ParticipantReportRecord, ParticipantSummary, ParticipationRow, TicketBreakdown } from './record';
import { nonEmptyText, optionalLooseNumber, readNumber, readText } from '../../session';

export type { ParticipantReportRecord, ParticipantSummary, ParticipationRow, TicketBreakdown } from './record';

export const PAGE_SIZE = 20;

export type TypeChoice = 'all' | '2' | '0';
export type StatusChoice = 'all' | 'open' | 'pending' | 'closed';
export type Range = '7d' | '30d' | '90d' | '';
export type Tab = 'tickets' | 'users' | 'breakdown';

// ── reading the server's record ─────────────────────────────────────────────

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Obj) : {});
const list = (v: unknown): Obj[] => (Array.isArray(v) ? v.map(obj) : []);

export function readParticipantReport(data: unknown): ParticipantReportRecord {
  const d = obj(data);
  return {
    total: readNumber(d.total),
    active: readNumber(d.active),
    agent_count: readNumber(d.agent_count),
    requester_count: readNumber(d.requester_count),
    ticket_rows: list(d.ticket_rows).map((r) => ({
      ticket_number: readText(r.ticket_number),
      ticket_title: readText(r.ticket_title),
      system_status: optionalLooseNumber(r.system_status) ?? null,
      ticket_status: readText(r.ticket_status),
      user_id: readText(r.user_id),
      user_name: readText(r.user_name),
      user_email: readText(r.user_email),
      type: readNumber(r.type),
      type_name: readText(r.type_name),
      joined_at: nonEmptyText(r.joined_at) ?? null,
      last_read_at: nonEmptyText(r.last_read_at) ?? null,
    })),
    ticket_total: readNumber(d.ticket_total),
    total_pages: Math.max(1, Math.floor(readNumber(d.total_pages))),
    user_history: list(d.user_history).map((h) => ({
      user_id: readText(h.user_id),
      user_name: readText(h.user_name),
      user_email: readText(h.user_email),
      type: readNumber(h.type),
      type_name: readText(h.type_name),
      open_count: readNumber(h.open_count),
      pending_count: readNumber(h.pending_count),
      closed_count: readNumber(h.closed_count),
      ticket_count: readNumber(h.ticket_count),
    })),
    breakdown: list(d.breakdown).map((b) => ({
      ticket_number: readText(b.ticket_number),
      ticket_title: readText(b.ticket_title),
      agent_count: readNumber(b.agent_count),
      requester_count: readNumber(b.requester_count),
      total_count: readNumber(b.total_count),
    })),
  };
}

// ── the query ───────────────────────────────────────────────────────────────

export interface QueryState {
  range: Range;
  from: string;
  to: string;
  type: TypeChoice;
  page: number;
}

/** Dates only when both are set; otherwise the range, "30d" when there is none. */
export function reportQuery(q: QueryState): URLSearchParams {
  const p = new URLSearchParams();
  if (q.from && q.to) {
    p.set('from', q.from);
    p.set('to', q.to);
  } else p.set('range', q.range || '30d');
  if (q.type !== 'all') p.set('type', q.type);
  p.set('page', String(q.page));
  p.set('limit', String(PAGE_SIZE));
  return p;
}

export type PresetKey = '7d' | '30d' | '90d' | 'this_month' | 'last_month' | 'today';
export const PRESETS: { key: PresetKey; label: string }[] = [
  { key: '7d', label: 'Last 7 days' },
  { key: '30d', label: 'Last 30 days' },
  { key: '90d', label: 'Last 90 days' },
  { key: 'this_month', label: 'This month' },
  { key: 'last_month', label: 'Last month' },
  { key: 'today', label: 'Today' },
];

/** What a preset sets: a range (dates cleared) or dates (range cleared). */
export function applyPreset(key: PresetKey, now: Date): { range: Range; from: string; to: string } {
  if (key === '7d' || key === '30d' || key === '90d') return { range: key, from: '', to: '' };
  return { range: '', ...presetDates(key, now) };
}

/** Range presets light up while no date is set; the date presets never do. */
export const presetActive = (key: PresetKey, s: { range: Range; from: string; to: string }) => !s.from && !s.to && s.range === key;

// ── the page's own filters ──────────────────────────────────────────────────

export interface Picked {
  user_id: string;
  name: string;
  email: string;
  type: number;
}

const IN_STATUS: Record<Exclude<StatusChoice, 'all'>, (s: number) => boolean> = {
  open: (s) => s >= 0 && s <= 2,
  pending: (s) => s === 3,
  closed: (s) => s === 4,
};

export function filterRows(rows: readonly ParticipationRow[], who: Picked | null, status: StatusChoice): ParticipationRow[] {
  return rows.filter((r) => (!who || r.user_id === who.user_id) && (status === 'all' || (r.system_status !== null && IN_STATUS[status](r.system_status))));
}

export function countOf(h: ParticipantSummary, status: Exclude<StatusChoice, 'all'>): number {
  return status === 'open' ? h.open_count : status === 'pending' ? h.pending_count : h.closed_count;
}

export function filterHistory(history: readonly ParticipantSummary[], who: Picked | null, status: StatusChoice): ParticipantSummary[] {
  return history.filter((h) => (!who || h.user_id === who.user_id) && (status === 'all' || countOf(h, status) > 0));
}

/** The distinct participants of the summary, in its order, for the picker. */
export function candidates(history: readonly ParticipantSummary[]): Picked[] {
  const seen = new Set<string>();
  const out: Picked[] = [];
  for (const h of history) {
    if (seen.has(h.user_id)) continue;
    seen.add(h.user_id);
    out.push({ user_id: h.user_id, name: h.user_name, email: h.user_email, type: h.type });
  }
  return out;
}

export function searchCandidates(all: readonly Picked[], search: string): Picked[] {
  const s = search.trim().toLowerCase();
  return (s ? all.filter((c) => c.name.toLowerCase().includes(s) || c.email.toLowerCase().includes(s)) : all).slice(0, 10);
}

// ── cell texts ──────────────────────────────────────────────────────────────

export const badgeOf = (name: string, type: number) => (name.trim() ? name.trim().slice(0, 2).toUpperCase() : type === 2 ? 'AG' : 'RQ');
export const typeLabel = (type: number) => (type === 2 ? 'Agent' : 'Requester');

export function statusText(r: Pick<ParticipationRow, 'ticket_status' | 'system_status'>): string {
  if (r.ticket_status.trim()) return r.ticket_status;
  const s = r.system_status;
  if (s !== null && s >= 0 && s <= 2) return 'Open';
  if (s === 3) return 'Pending';
  if (s === 4) return 'Closed';
  return 'Unknown';
}

export const participantText = (r: Pick<ParticipationRow, 'user_name' | 'type'>) => r.user_name || (r.type === 0 ? 'Requester' : 'Unknown');

export function joinedText(value: string | null): string {
  const t = value ? Date.parse(value) : NaN;
  if (Number.isNaN(t)) return '—';
  return new Date(t).toLocaleString('en-IN', { day: '2-digit', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' });
}

export function lastReadText(value: string | null, now: number): string {
  const t = value ? Date.parse(value) : NaN;
  if (Number.isNaN(t)) return 'Never';
  const minutes = Math.floor(Math.max(0, now - t) / 60_000);
  if (minutes < 1) return 'Just now';
  if (minutes < 60) return `${minutes}m ago`;
  if (minutes < 24 * 60) return `${Math.floor(minutes / 60)}h ago`;
  return `${Math.floor(minutes / (24 * 60))}d ago`;
}

/** The agents' share of a ticket's participants, 0 when it has none. */
export const agentShare = (b: Pick<TicketBreakdown, 'agent_count' | 'total_count'>) =>
  b.total_count > 0 ? Math.round((b.agent_count / b.total_count) * 100) : 0;

/** Page buttons: 1 to the smaller of the page count and 5; "Next" reaches the rest. */
export const pageButtons = (totalPages: number) => Array.from({ length: Math.min(totalPages, 5) }, (_, i) => i + 1);

export const customLine = (from: string, to: string) => `Custom range: ${from || '…'} → ${to || '…'}`;
