// Small display helpers of the customer screens.

/** Empty values show as a dash. */
export function orDash(value: string | undefined | null, dash = '—'): string {
  return value === undefined || value === null || value.trim() === '' ? dash : value;
}

function parsed(value: string | undefined | null): Date | null {
  if (!value) return null;
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** The user's locale date and time. */
export function formatDateTime(value: string | undefined | null, dash = '-'): string {
  return parsed(value)?.toLocaleString() ?? dash;
}

/** The user's locale date. */
export function formatDate(value: string | undefined | null, dash = '-'): string {
  return parsed(value)?.toLocaleDateString() ?? dash;
}
