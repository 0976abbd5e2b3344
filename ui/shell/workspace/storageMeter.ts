import type { StorageUsage } from '../../settings/storage/storageService';
import { formatBytes } from '../format';

export interface MeterState {
  percent: number;
  rounded: number;
  tone: 'red' | 'amber' | 'grey';
  caption: string;
  tooltip: string;
  label: string;
}

/** What the sidebar meter shows, or null when it stays hidden (unlimited or unreadable). */
export function meterState(usage: StorageUsage | null | undefined): MeterState | null {
  if (!usage || typeof usage !== 'object' || usage.unlimited !== false) return null;
  const raw = Number(usage.used_percent);
  const percent = Number.isFinite(raw) ? Math.min(100, Math.max(0, raw)) : 0;
  const over = usage.is_over === true;
  const remaining = formatBytes(Number(usage.remaining_bytes ?? 0));
  return {
    percent,
    rounded: Math.round(percent),
    tone: over ? 'red' : percent >= 80 ? 'amber' : 'grey',
    caption: over ? 'Full' : `${remaining} left`,
    tooltip: `${formatBytes(Number(usage.used_bytes ?? 0))} of ${formatBytes(Number(usage.limit_bytes ?? 0))} used`,
    label: `Storage: ${over ? 'over limit' : `${remaining} remaining`}`,
  };
}
