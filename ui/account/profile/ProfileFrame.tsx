import type { ReactNode } from 'react';
import { Link, useParams } from 'react-router';
import type { LucideIcon } from 'lucide-react';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import ChevronRight from 'lucide-react/icons/chevron-right';
import { cx } from '../../kit/cx';

export function useNick(): string {
  return useParams().organization_nickname ?? '';
}

export function profilePath(nick: string, page = ''): string {
  return `/${encodeURIComponent(nick)}/profile${page ? `/${page}` : ''}`;
}

/** A page under the profile: its heading, a way back to the hub, and its content. */
export function ProfileFrame({ title, intro, children }: { title: string; intro?: ReactNode; children: ReactNode }) {
  const nick = useNick();
  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-4">
      <Link
        to={profilePath(nick)}
        className="flex items-center gap-1 self-start rounded text-sm text-fg-muted hover:underline focus-visible:outline-2 focus-visible:outline-focus"
      >
        <ArrowLeft size={16} aria-hidden="true" />
        Profile
      </Link>
      <header>
        <h1 className="text-2xl font-semibold">{title}</h1>
        {intro ? <p className="mt-1 text-sm text-fg-muted">{intro}</p> : null}
      </header>
      {children}
    </div>
  );
}

export const cardClass = 'rounded-lg border border-line bg-surface';

/** A titled group of rows. */
export function RowGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h2 className="px-1 text-xs font-semibold uppercase tracking-wide text-fg-muted">{title}</h2>
      <ul className={cx(cardClass, 'divide-y divide-line overflow-hidden')}>{children}</ul>
    </section>
  );
}

interface RowProps {
  icon: LucideIcon;
  label: string;
  detail?: ReactNode;
  danger?: boolean;
  /** A page of the application. */
  to?: string;
  /** An action (leaving the application, sharing). */
  onClick?: () => void;
}

const rowClass =
  'flex w-full items-center gap-3 px-4 py-3 text-left text-sm hover:bg-surface-muted focus-visible:bg-slate-50 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus-visible:bg-slate-800/60';

/** One row of a group: a link, a button, or plain information. */
export function Row({ icon: Icon, label, detail, danger, to, onClick }: RowProps) {
  const body = (
    <>
      <Icon size={18} aria-hidden="true" className={danger ? 'text-red-600 dark:text-red-400' : 'text-fg-muted'} />
      <span className="min-w-0 flex-1">
        <span className={cx('block font-medium', danger && 'text-red-600 dark:text-red-400')}>{label}</span>
        {detail ? <span className={cx('block text-xs text-fg-muted', (to || onClick) && 'truncate')}>{detail}</span> : null}
      </span>
      {to || onClick ? <ChevronRight size={16} aria-hidden="true" className="text-fg-muted" /> : null}
    </>
  );
  return (
    <li>
      {to ? (
        <Link to={to} className={rowClass}>
          {body}
        </Link>
      ) : onClick ? (
        <button type="button" onClick={onClick} className={rowClass}>
          {body}
        </button>
      ) : (
        <div className="flex items-center gap-3 px-4 py-3 text-sm">{body}</div>
      )}
    </li>
  );
}
