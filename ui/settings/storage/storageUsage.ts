// The storage usage answer as the Storage screen reads it, and the figures it shows.
import { formatBytes } from '../../shell/format';
import { looseNumber, stringOnly } from '../../session';

export const NO_TICKET = '00000000-0000-0000-0000-000000000000';

export interface StoredFile {
  id: string;
  file_name: string;
  mime_type: string;
  created_at: string;
  size_bytes: number;
  ticket_id: string;
}

export interface StorageFigures {
  used_bytes: number;
  limit_bytes: number;
  unlimited: boolean;
  used_percent: number;
  remaining_bytes: number;
  is_over: boolean;
  file_count: number;
  plan_name: string;
  base_mb: number;
  unsized_files: number;
  largest_files: StoredFile[];
}

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Raw) : {});

export function readStorage(data: unknown): StorageFigures {
  const d = obj(data);
  return {
    used_bytes: looseNumber(d.used_bytes),
    limit_bytes: looseNumber(d.limit_bytes),
    unlimited: d.unlimited === true,
    used_percent: looseNumber(d.used_percent),
    remaining_bytes: looseNumber(d.remaining_bytes),
    is_over: d.is_over === true,
    file_count: looseNumber(d.file_count),
    plan_name: stringOnly(d.plan_name),
    base_mb: looseNumber(d.base_mb),
    unsized_files: looseNumber(d.unsized_files),
    largest_files: (Array.isArray(d.largest_files) ? d.largest_files : []).map((f) => {
      const r = obj(f);
      return {
        id: stringOnly(r.id),
        file_name: stringOnly(r.file_name),
        mime_type: stringOnly(r.mime_type),
        created_at: stringOnly(r.created_at),
        size_bytes: looseNumber(r.size_bytes),
        ticket_id: stringOnly(r.ticket_id),
      };
    }),
  };
}

const plural = (n: number) => (n === 1 ? '' : 's');

/** What the usage card shows. */
export function usageLines(f: StorageFigures) {
  const percent = Math.min(100, Math.max(0, f.used_percent));
  return {
    files: `${f.file_count} file${plural(f.file_count)} on the ${f.plan_name} plan`,
    used: formatBytes(f.used_bytes),
    of: f.unlimited ? 'of unlimited' : `of ${formatBytes(f.limit_bytes)}`,
    bar: f.unlimited ? null : { width: percent, tone: f.is_over ? 'red' : percent >= 80 ? 'amber' : 'primary' },
    percent: `${f.used_percent.toFixed(1)}% used`,
    remaining: `${formatBytes(f.remaining_bytes)} remaining`,
    plan: `${f.base_mb} MB from the ${f.plan_name} plan.`,
    unsized:
      f.unsized_files > 0
        ? `${f.unsized_files} older attachment${plural(f.unsized_files)} have no recorded size yet, so this total is lower than the real figure. Run the server's`
        : null,
  };
}

/** The ticket a file belongs to, or null. */
export const ticketOf = (f: StoredFile) => (f.ticket_id && f.ticket_id !== NO_TICKET ? f.ticket_id : null);
