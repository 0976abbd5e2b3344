import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { Tip } from '../../kit/Tip';
import { storage } from '../../settings/storage/storageService';
import { meterState, type MeterState } from './storageMeter';

const ringColour: Record<MeterState['tone'], string> = {
  red: 'stroke-red-500',
  amber: 'stroke-amber-500',
  grey: 'stroke-slate-400',
};

/** Loads the workspace's storage usage; null while unknown, failed or unlimited. */
export function useStorageMeter(nick: string): MeterState | null {
  const [state, setState] = useState<{ nick: string; meter: MeterState | null }>({ nick: '', meter: null });
  useEffect(() => {
    if (!nick) return;
    const controller = new AbortController();
    Promise.resolve()
      .then(() => storage.usage(nick, 0, { signal: controller.signal }))
      .then((answer) => {
        if (controller.signal.aborted) return;
        setState({ nick, meter: answer.success ? meterState(answer.body.data) : null });
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.warn('Storage usage unavailable:', error);
      });
    return () => controller.abort();
  }, [nick]);
  return state.nick === nick ? state.meter : null;
}

export function StorageMeter({ nick }: { nick: string }) {
  const meter = useStorageMeter(nick);
  if (!meter) return null;
  const radius = 15;
  const circumference = 2 * Math.PI * radius;
  return (
    <Tip content={meter.tooltip} side="right" sideOffset={6} className="z-50 rounded bg-slate-900 px-2 py-1 text-xs text-white">
      <Link
        to={`/${encodeURIComponent(nick)}/storage`}
        aria-label={meter.label}
        className="flex flex-col items-center gap-0.5 rounded-md px-1 py-2 text-[11px] text-fg-muted hover:bg-surface-muted"
      >
        <span className="relative block h-9 w-9">
          <svg viewBox="0 0 36 36" className="h-9 w-9 -rotate-90" aria-hidden="true">
            <circle cx="18" cy="18" r={radius} fill="none" strokeWidth="3" className="stroke-slate-200 dark:stroke-slate-700" />
            <circle
              cx="18"
              cy="18"
              r={radius}
              fill="none"
              strokeWidth="3"
              strokeLinecap="round"
              className={ringColour[meter.tone]}
              strokeDasharray={circumference}
              strokeDashoffset={circumference * (1 - meter.percent / 100)}
            />
          </svg>
          <span className="absolute inset-0 flex items-center justify-center text-[10px] font-semibold text-fg" aria-hidden="true">
            {meter.rounded}%
          </span>
        </span>
        <span aria-hidden="true" className={meter.tone === 'red' ? 'font-semibold text-danger-fg' : undefined}>
          {meter.caption}
        </span>
      </Link>
    </Tip>
  );
}
