import Check from 'lucide-react/icons/check';
import ChevronRight from 'lucide-react/icons/chevron-right';
import { cx } from '../../kit/cx';
import { shortDate, type Step } from './model';

/** The steps as small chips joined by chevrons (collapsed progress). */
export function ProgressChips({ steps }: { steps: Step[] }) {
  return (
    <ol className="flex flex-wrap items-center gap-1 text-xs" aria-label="Progress steps">
      {steps.map((s, i) => (
        <li key={`${s.statusId}-${i}`} className="flex items-center gap-1">
          {i > 0 ? <ChevronRight size={12} aria-hidden="true" className="text-fg-muted" /> : null}
          <span className={cx('rounded-full px-2 py-0.5', s.current ? 'bg-blue-100 text-blue-800' : 'bg-green-100 text-green-800')}>{s.name}</span>
        </li>
      ))}
    </ol>
  );
}

/** The horizontal timeline of the expanded progress. */
export function ProgressTimeline({ steps, loading, loadingText }: { steps: Step[]; loading: boolean; loadingText?: string }) {
  if (loading) {
    if (loadingText) return <p className="text-sm text-fg-muted">{loadingText}</p>;
    return (
      <div className="flex gap-6" aria-busy="true" aria-label="Loading progress">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-12 w-24 animate-pulse rounded bg-surface-muted" />
        ))}
      </div>
    );
  }
  if (steps.length === 0) return <p className="text-sm text-fg-muted">No status history available.</p>;
  return (
    <ol className="flex items-start overflow-x-auto" aria-label="Status history">
      {steps.map((s, i) => (
        <li key={`${s.statusId}-${i}`} className="flex min-w-28 items-start" aria-current={s.current ? 'step' : undefined}>
          {i > 0 ? <span aria-hidden="true" className="mt-3 h-0.5 w-6 shrink-0 bg-slate-300" /> : null}
          <div className="flex flex-col items-center text-center">
            <span
              aria-hidden="true"
              className={cx('flex size-6 items-center justify-center rounded-full text-white', s.current ? 'bg-blue-500' : 'bg-green-500')}
            >
              {s.current ? <span className="size-2 rounded-full bg-white" /> : <Check size={12} />}
            </span>
            <span className="mt-1 text-xs font-medium">{s.name}</span>
            <span className="text-xs text-fg-muted">{shortDate(s.time, undefined, true)}</span>
            <span className="text-xs text-fg-muted">{s.changedBy || (s.first ? 'Created' : '')}</span>
          </div>
        </li>
      ))}
    </ol>
  );
}
