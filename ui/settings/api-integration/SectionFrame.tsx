import type { ReactNode } from 'react';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';

/** A section of the screen with its heading, line and a "Refresh" button whose icon spins while loading. */
export function SectionFrame({
  id,
  title,
  line,
  loading,
  onRefresh,
  children,
}: {
  id: string;
  title: string;
  line: string;
  loading: boolean;
  onRefresh: () => void;
  children: ReactNode;
}) {
  return (
    <section aria-labelledby={id} className="space-y-4 rounded-lg border border-line bg-surface p-4">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 id={id} className="text-lg font-semibold">
            {title}
          </h2>
          <p className="mt-1 text-sm text-fg-muted">{line}</p>
        </div>
        <Button size="sm" aria-label={`Refresh ${title}`} onClick={onRefresh} disabled={loading}>
          <RefreshCw aria-hidden size={14} className={cx(loading && 'animate-spin')} />
          Refresh
        </Button>
      </div>
      {children}
    </section>
  );
}

export const muted = 'text-sm text-fg-muted';
