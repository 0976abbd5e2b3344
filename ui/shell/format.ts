const UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

/**
 * The storage figures' byte-size format (the meter, the storage screen): 512 B, 512 KB, 1.5 MB,
 * 12 MB; "—" for negative values. Files have two formats of their own, with one decimal:
 * `fileSize` of the conversation's file bar (tickets/chat/compose.ts) and of the new ticket's
 * file rows (tickets/create/form.ts).
 */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return '—';
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = value >= 10 || UNITS[unit] === 'KB' ? 0 : 1;
  return `${value.toFixed(digits)} ${UNITS[unit]}`;
}
