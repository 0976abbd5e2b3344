// The workspace's live-update state in a corner: a quiet dot while live, a
// short line while reconnecting (with the next attempt) or offline.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { cx } from '../../kit/cx';
import { hubStatus, type HubStatus as Status } from './hub';

export function hubStatusText(s: Status, seconds: number | null): string {
  switch (s.state) {
    case 'live':
      return 'Live updates on';
    case 'connecting':
      return 'Connecting to live updates…';
    case 'offline':
      return 'Offline — live updates resume when the connection returns';
    case 'reconnecting':
      return seconds === null ? 'Live updates paused — reconnecting when the window is shown' : `Reconnecting live updates in ${seconds} s`;
    default:
      return '';
  }
}

export function HubStatus() {
  const s = useSyncExternalStore(hubStatus.subscribe, hubStatus.get, hubStatus.get);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (s.retryAt === null) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setNow(Date.now());
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, [s.retryAt]);
  if (s.state === 'idle') return null;
  const seconds = s.retryAt === null ? null : Math.max(0, Math.ceil((s.retryAt - now) / 1000));
  const down = s.state === 'reconnecting' || s.state === 'offline';
  const text = hubStatusText(s, seconds);
  return (
    <div
      className={cx(
        'pointer-events-none fixed right-1 top-1 z-40 flex items-center gap-1.5 rounded-full px-1.5 py-0.5 text-xs',
        down ? 'bg-amber-100 text-amber-900 shadow dark:bg-amber-900 dark:text-amber-100' : 'text-slate-500 dark:text-slate-400',
      )}
      title={text}
    >
      <span aria-hidden className={cx('h-2 w-2 rounded-full', s.state === 'live' ? 'bg-green-500' : s.state === 'offline' ? 'bg-slate-400' : 'bg-amber-500')} />
      {down ? <span aria-hidden>{text}</span> : null}
      {/* Announced on a change of state only, not on every second of the countdown. */}
      <span role="status" className="sr-only">
        {hubStatusText(s, null)}
      </span>
    </div>
  );
}
