import { cx } from '../../kit/cx';

/** The bar's width in whole percent: full while the total is unknown. */
export function progressPercent(fraction: number | null): number {
  if (fraction === null) return 100;
  return Math.round(Math.min(Math.max(fraction, 0), 1) * 100);
}

export function progressLabel(fraction: number | null): string {
  if (fraction === null) return 'Downloading…';
  if (fraction >= 1) return 'Installing, the app will restart…';
  return `${progressPercent(fraction)}%`;
}

export interface UpdateProgressProps {
  fraction: number | null;
  className?: string;
}

/** The download and install progress shown in place of the update buttons. */
export function UpdateProgress({ fraction, className }: UpdateProgressProps) {
  const label = progressLabel(fraction);
  const percent = progressPercent(fraction);
  return (
    <div className={cx('flex min-w-48 items-center gap-3', className)}>
      <div
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={fraction === null ? undefined : percent}
        className="h-2 flex-1 overflow-hidden rounded-full bg-accent-soft"
      >
        <div
          data-testid="update-progress-bar"
          className={cx('h-full rounded-full bg-violet-600', fraction === null && 'animate-pulse')}
          style={{ width: `${percent}%` }}
        />
      </div>
      <span className="text-sm tabular-nums text-fg">{label}</span>
    </div>
  );
}
