import { useState } from 'react';
import { cx } from '../../kit/cx';
import { workspaceSlots } from '../plugins/workspace';
import { initialOf } from './identity';

const useDot = workspaceSlots.availability?.useDot ?? (() => null);

function AvailabilityDot() {
  const dot = useDot();
  if (!dot) return null;
  return (
    <span
      title={dot === 'available' ? 'Checked in' : 'Away'}
      className={cx(
        'absolute -bottom-0.5 -right-0.5 h-3 w-3 rounded-full border-2 border-white dark:border-slate-900',
        dot === 'available' ? 'bg-emerald-500' : 'bg-slate-400',
      )}
    />
  );
}

/** The user's picture, or the name's initial, with the availability dot. */
export function Avatar({ name, url, size = 36 }: { name: string; url?: string | null; size?: number }) {
  const [broken, setBroken] = useState<string | null>(null);
  return (
    <span className="relative inline-flex shrink-0" style={{ width: size, height: size }}>
      {url && broken !== url ? (
        <img src={url} alt="" width={size} height={size} className="h-full w-full rounded-full object-cover" onError={() => setBroken(url)} />
      ) : (
        <span className="flex h-full w-full items-center justify-center rounded-full bg-violet-600 text-sm font-semibold text-white" aria-hidden="true">
          {initialOf(name)}
        </span>
      )}
      <AvailabilityDot />
    </span>
  );
}
