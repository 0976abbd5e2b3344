// One run for a burst of calls: `fn` runs once the calls pause for the delay,
// and at least every `maxWait` ms while they keep coming, so a screen fed a
// steady stream of events still refreshes.
type Timer = ReturnType<typeof setTimeout> | undefined;

export interface Coalescer {
  /** Asks for a run `delay` ms after this call (sooner when the burst has lasted `maxWait`). */
  schedule(delay?: number): void;
  cancel(): void;
}

export function coalescer(fn: () => void, wait: number, maxWait: number): Coalescer {
  let timer: Timer;
  let since: number | null = null;
  const run = () => {
    timer = undefined;
    since = null;
    fn();
  };
  return {
    schedule(delay = wait) {
      const now = Date.now();
      since ??= now;
      clearTimeout(timer);
      timer = setTimeout(run, Math.max(0, Math.min(delay, since + maxWait - now)));
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      since = null;
    },
  };
}
