// The wide layout's split between the ticket list and the open tickets: its width in pixels,
// clamped so that neither side becomes unusable, and remembered on this device.
export const SPLIT_KEY = 'desk:ticket-list-width';
export const DEFAULT_LIST_WIDTH = 520;
export const MIN_LIST_WIDTH = 360;
export const MIN_DETAIL_WIDTH = 480;
export const SPLIT_STEP = 32;

/** The list width for a split area of `total` pixels (the area is unknown while 0). */
export function clampListWidth(width: number, total = 0): number {
  const max = total > 0 ? Math.max(MIN_LIST_WIDTH, total - MIN_DETAIL_WIDTH) : Number.POSITIVE_INFINITY;
  return Math.round(Math.min(max, Math.max(MIN_LIST_WIDTH, width)));
}

export function readListWidth(storage: Pick<Storage, 'getItem'> = localStorage): number {
  try {
    const raw = storage.getItem(SPLIT_KEY);
    const n = raw === null ? Number.NaN : Number(raw);
    return Number.isFinite(n) && n > 0 ? clampListWidth(n) : DEFAULT_LIST_WIDTH;
  } catch {
    return DEFAULT_LIST_WIDTH;
  }
}

export function storeListWidth(width: number, storage: Pick<Storage, 'setItem'> = localStorage): void {
  try {
    storage.setItem(SPLIT_KEY, String(Math.round(width)));
  } catch {
    // A full or blocked storage only costs the remembered width.
  }
}

/** The width after a key on the handle, or null for keys it does not take. */
export function keyedListWidth(key: string, width: number, total: number): number | null {
  switch (key) {
    case 'ArrowLeft':
      return clampListWidth(width - SPLIT_STEP, total);
    case 'ArrowRight':
      return clampListWidth(width + SPLIT_STEP, total);
    case 'Home':
      return clampListWidth(MIN_LIST_WIDTH, total);
    case 'End':
      return clampListWidth(Number.POSITIVE_INFINITY, total);
    default:
      return null;
  }
}
