import { cx } from './cx';

export function Spinner({ label = 'Loading', className }: { label?: string; className?: string }) {
  return (
    <span role="status" aria-label={label} className={cx('inline-block', className)}>
      <span className="block h-6 w-6 animate-spin rounded-full border-2 border-slate-300 border-t-violet-600" />
    </span>
  );
}
