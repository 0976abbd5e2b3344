// The report's export: one row per ticket of the current tab with typed cells
// (dates as dates, minutes as numbers, everything else as text, so a title
// such as "=1+1" stays text), and the writer loaded only when the user exports.
import { isBreached, isClosed, SHEET_NAMES, type ReportTicket, type Tab } from './model';

export const PRIORITY_NAMES = ['Low', 'Medium', 'High', 'Urgent'] as const;
export const priorityName = (p: unknown) => (typeof p === 'number' && Number.isInteger(p) && p >= 0 && p <= 3 ? PRIORITY_NAMES[p] : 'Unknown');

export type SheetCell =
  | { type: StringConstructor; value: string }
  | { type: NumberConstructor; value: number; format: string }
  | { type: DateConstructor; value: Date; format: string }
  | null;

export interface Sheet {
  name: string;
  rows: SheetCell[][];
  widths: number[];
}

const DATE_FORMAT = 'yyyy-mm-dd';
const MINUTES_FORMAT = '0"m"';

const text = (value: string | undefined | null): SheetCell => ({ type: String, value: value ?? '' });
const minutes = (value: number | undefined | null): SheetCell =>
  typeof value === 'number' && Number.isFinite(value) ? { type: Number, value, format: MINUTES_FORMAT } : text('');

/** The ticket's local calendar day as a spreadsheet date (which has no time zone). */
function createdCell(value: string | undefined): SheetCell {
  const t = value ? Date.parse(value) : NaN;
  if (Number.isNaN(t)) return text('—');
  const d = new Date(t);
  return { type: Date, value: new Date(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate())), format: DATE_FORMAT };
}

const FIXED: [string, (t: ReportTicket) => SheetCell][] = [
  ['Ticket Number', (t) => text(t.ticket_number)],
  ['Title', (t) => text(t.title)],
  ['Status', (t) => text(t.ticket_status_name)],
  ['Priority', (t) => text(priorityName(t.priority))],
  ['Agent', (t) => text(t.assigned_agent_name || 'Unassigned')],
  ['Contact / Customer', (t) => text(t.contact_name || t.customer_name || '')],
  ['Created Date', (t) => createdCell(t.created_at)],
  ['State', (t) => text(isClosed(t) ? 'Closed' : 'Pending')],
  ['SLA Breached', (t) => text(isBreached(t) ? 'Yes' : 'No')],
  ['Response Status', (t) => text(t.sla_response_status)],
  ['Resolution Status', (t) => text(t.sla_resolution_status)],
  ['Response Elapsed', (t) => minutes(t.sla_response_elapsed_minutes)],
  ['Response Target', (t) => minutes(t.sla_response_target_minutes)],
  ['Resolution Elapsed', (t) => minutes(t.sla_resolution_elapsed_minutes)],
  ['Resolution Target', (t) => minutes(t.sla_resolution_target_minutes)],
];

/** Custom field labels found in the tickets: trimmed, de-duplicated, sorted. */
export function customLabels(tickets: readonly ReportTicket[]): string[] {
  const labels = new Set<string>();
  for (const t of tickets) for (const v of t.custom_field_values) if ((v.field_label ?? '').trim()) labels.add(v.field_label!.trim());
  return [...labels].sort((a, b) => a.localeCompare(b));
}

function shownText(cell: SheetCell): string {
  if (cell === null) return '';
  if (cell.type === Number) return `${cell.value}m`;
  if (cell.type === Date) return DATE_FORMAT;
  return String(cell.value);
}

export function buildSheet(tickets: readonly ReportTicket[], tab: Tab): Sheet {
  const labels = customLabels(tickets);
  const header = [...FIXED.map(([h]) => h), ...labels];
  const rows: SheetCell[][] = [
    header.map((h) => text(h)),
    ...tickets.map((t) => [
      ...FIXED.map(([, cell]) => cell(t)),
      ...labels.map((l) => text(t.custom_field_values.find((v) => (v.field_label ?? '').trim() === l)?.display_value ?? '')),
    ]),
  ];
  const widths = header.map((_, i) => Math.min(50, Math.max(...rows.map((r) => shownText(r[i]).length)) + 2));
  return { name: SHEET_NAMES[tab], rows, widths };
}

/** Writes the workbook; the writer is its own chunk, fetched on the first export. */
export async function workbookBlob(sheet: Sheet): Promise<Blob> {
  const { default: writeXlsxFile } = await import('write-excel-file/universal');
  return writeXlsxFile(sheet.rows, { sheet: sheet.name, columns: sheet.widths.map((width) => ({ width })), stickyRowsCount: 1 }).toBlob();
}
