const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "Just now", "{m}m ago", "{h}h ago", else the local date. */
export function timeLabel(createdAt: number, now: number = Date.now()): string {
  const age = Math.max(0, now - createdAt);
  if (age < MINUTE) return 'Just now';
  if (age < HOUR) return `${Math.floor(age / MINUTE)}m ago`;
  if (age < DAY) return `${Math.floor(age / HOUR)}h ago`;
  return new Date(createdAt).toLocaleDateString();
}
