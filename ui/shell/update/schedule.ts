/** The first check for a newer release comes this long after start, */
export const FIRST_CHECK_DELAY_MS = 8_000;
/** and the next ones this often. */
export const CHECK_INTERVAL_MS = 360 * 60 * 1000;
