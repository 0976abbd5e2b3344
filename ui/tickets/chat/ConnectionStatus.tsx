// Whether the conversation is live, reconnecting (and when it tries next) or
// offline, at a glance and for screen readers.
import { useEffect, useState } from 'react';
import { cx } from '../../kit/cx';
import type { ConnectionState } from './conversation';

const clock = (ms: number) => new Date(ms).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });

/** Seconds until the given time, refreshed every second while there is one. */
function useSecondsUntil(at: number | null): number | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (at === null) return;
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [at]);
  return at === null ? null : Math.max(0, Math.ceil((at - now) / 1000));
}

export function connectionText(state: ConnectionState, retryAt: number | null, seconds: number | null): string {
  switch (state) {
    case 'live':
      return 'Live';
    case 'connecting':
      return 'Connecting to chat…';
    case 'offline':
      return 'Offline — messages you send wait here and go out when the connection returns.';
    case 'reconnecting':
      return retryAt === null || seconds === null
        ? 'Reconnecting to chat… messages you send wait here and go out when it reconnects.'
        : `Reconnecting to chat… next attempt at ${clock(retryAt)} (in ${seconds} s). Messages you send wait here and go out when it reconnects.`;
  }
}

export function ConnectionStatus({ state, retryAt }: { state: ConnectionState; retryAt: number | null }) {
  const seconds = useSecondsUntil(state === 'reconnecting' ? retryAt : null);
  const down = state === 'reconnecting' || state === 'offline';
  // The live region announces changes of state, not the countdown.
  const announced = connectionText(state, null, null);
  return (
    <div
      className={cx(
        'flex items-center gap-2 px-3 py-1 text-xs',
        down ? 'bg-amber-50 text-amber-900 dark:bg-amber-950/40 dark:text-amber-200' : 'text-fg-muted',
      )}
    >
      <span
        aria-hidden
        className={cx('h-2 w-2 shrink-0 rounded-full', state === 'live' ? 'bg-green-500' : state === 'offline' ? 'bg-slate-400' : 'bg-amber-500')}
      />
      <span aria-hidden={true}>{connectionText(state, retryAt, seconds)}</span>
      <span role="status" className="sr-only">
        {state === 'live' ? 'Conversation live' : announced}
      </span>
    </div>
  );
}
