// The agent's ticket table as CSV. Fields follow RFC 4180 (a field holding a
// comma, a quote or a line break is quoted, inner quotes doubled), and a field
// a spreadsheet would run as a formula gets a leading apostrophe, so the file
// shows what the ticket says instead of computing it.
import { priorityLabel, slaText, statusName, tableDate, titleOf, type AgentTicket, type OrgStatus } from './model';

const FORMULA_START = /^[=+\-@\t\r]/;

/** One field; `quote` wraps it in quotation marks whatever it holds. */
export function csvField(value: string, quote = false): string {
  const safe = FORMULA_START.test(value) ? `'${value}` : value;
  return quote || /[",\r\n]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

export const CSV_HEADER = ['Ticket#', 'Title', 'Customer', 'Priority', 'Status', 'SLA', 'Created', 'Last Activity', 'Resolved'];

export function agentCsv(tickets: readonly AgentTicket[], statuses: readonly OrgStatus[]): string {
  const lines = [CSV_HEADER.join(',')];
  for (const t of tickets) {
    lines.push(
      [
        csvField(t.ticket_number, true),
        csvField(titleOf(t), true),
        csvField(t.contact_name || t.customer_name || '—', true),
        csvField(priorityLabel(t.priority)),
        csvField(statusName(t, statuses)),
        csvField(slaText(t)),
        csvField(tableDate(t.created_at)),
        csvField(tableDate(t.last_message_at)),
        csvField(tableDate(t.resolved_at)),
      ].join(','),
    );
  }
  return lines.map((l) => `${l}\n`).join('');
}

/** "agent-{name}-{YYYY-MM-DD}.csv" with today's UTC date; "report" for an agent without a name. */
export const csvFileName = (agentName: string, now: Date) => `agent-${agentName || 'report'}-${now.toISOString().slice(0, 10)}.csv`;
