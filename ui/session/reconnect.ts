// The one reconnect back-off of the live sockets (the ticket hub, the conversation): the wait
// doubles from one second up to 30 s, and half of it is random, so that clients dropped
// together do not all come back in the same instant.
const BASE_DELAY_MS = 1000;
const MAX_DELAY_MS = 30_000;

/** The wait before a reconnect at back-off step `step` (from 0): half the cap, cap = min(1 s × 2^step, 30 s), plus a random part of the other half. */
export function reconnectDelay(step: number, random: () => number = Math.random): number {
  const cap = Math.min(BASE_DELAY_MS * 2 ** step, MAX_DELAY_MS);
  return cap / 2 + random() * (cap / 2);
}
