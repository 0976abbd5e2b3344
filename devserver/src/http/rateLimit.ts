// Counting limits for abuse: a fixed window of failures per key (sign-in), and
// a token bucket per socket (chat frames). Both read the server's clock.

export interface Limits {
  /** Failed sign-ins of one account within the window before it must wait. */
  signInFailuresPerAccount: number;
  /** Failed sign-ins from one address (any account) within the window. */
  signInFailuresPerAddress: number;
  signInWindowMs: number;
  /** Frames one chat socket may send at once… */
  chatFrameBurst: number;
  /** …and the steady rate after that. */
  chatFramesPerSecond: number;
}

// Loose enough for people and for test suites that sign in hundreds of times:
// only failures count, and a person who mistypes a few times is never held up.
export const DEFAULT_LIMITS: Limits = {
  signInFailuresPerAccount: 10,
  signInFailuresPerAddress: 100,
  signInWindowMs: 15 * 60_000,
  chatFrameBurst: 30,
  chatFramesPerSecond: 5,
};

/** Failures per key in a window that starts at the key's first failure. */
export class FailureWindow {
  private entries = new Map<string, { count: number; resetAt: number }>();

  constructor(
    private limit: number,
    private windowMs: number,
    private now: () => number,
  ) {}

  /** Milliseconds to wait before the key may try again, or 0. */
  blockedFor(key: string): number {
    const e = this.entries.get(key);
    if (!e) return 0;
    const left = e.resetAt - this.now();
    if (left <= 0) {
      this.entries.delete(key);
      return 0;
    }
    return e.count >= this.limit ? left : 0;
  }

  fail(key: string): void {
    const now = this.now();
    const e = this.entries.get(key);
    if (!e || e.resetAt <= now) this.entries.set(key, { count: 1, resetAt: now + this.windowMs });
    else e.count++;
    // Keys of long-past windows are dropped now and then, so the map stays small.
    if (this.entries.size > 10_000) for (const [k, v] of this.entries) if (v.resetAt <= now) this.entries.delete(k);
  }

  clear(key: string): void {
    this.entries.delete(key);
  }

  reset(): void {
    this.entries.clear();
  }
}

/** A token bucket: `burst` at once, refilled at `perSecond`. */
export class Bucket {
  private tokens: number;
  private at: number;

  constructor(
    private burst: number,
    private perSecond: number,
    private now: () => number,
  ) {
    this.tokens = burst;
    this.at = now();
  }

  /** Takes one token; answers 0, or the milliseconds until one is there. */
  take(): number {
    const now = this.now();
    this.tokens = Math.min(this.burst, this.tokens + ((now - this.at) / 1000) * this.perSecond);
    this.at = now;
    if (this.tokens >= 1) {
      this.tokens -= 1;
      return 0;
    }
    return Math.ceil(((1 - this.tokens) / this.perSecond) * 1000);
  }
}

export function waitText(ms: number): string {
  const s = Math.max(1, Math.ceil(ms / 1000));
  if (s < 120) return `${s} second${s === 1 ? '' : 's'}`;
  const m = Math.ceil(s / 60);
  return `${m} minutes`;
}
