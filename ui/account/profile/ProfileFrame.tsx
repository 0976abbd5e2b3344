import type { ReactNode } from 'react';
import { Link, useParams } from 'react-router';
import { ArrowLeft, ChevronRight, type LucideIcon } from 'lucide-react';
import { cx } from '../../kit';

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
      <Link to={profilePath(nick)} className="flex items-center gap-1 self-start rounded text-sm text-slate-600 hover:underline focus-visible:outline-2 focus-visible:outline-violet-500 dark:text-slate-300">
        <ArrowLeft size={16} aria-hidden="true" />
        Profile
      </Link>
      <header>
        <h1 className="text-2xl font-semibold">{title}</h1>
        {intro ? <p className="mt-1 text-sm text-slate-600 dark:text-slate-300">{intro}</p> : null}
      </header>
      {children}
    </div>
  );
}

export const cardClass = 'rounded-lg border border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900';

/** A titled group of rows. */
export function RowGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h2 className="px-1 text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">{title}</h2>
      <ul className={cx(cardClass, 'divide-y divide-slate-100 overflow-hidden dark:divide-slate-800')}>{children}</ul>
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

const rowClass = 'flex w-full items-center gap-3 px-4 py-3 text-left text-sm hover:bg-slate-50 focus-visible:bg-slate-50 focus-visible:outline-none dark:hover:bg-slate-800/60 dark:focus-visible:bg-slate-800/60';

/** One row of a group: a link, a button, or plain information. */
export function Row({ icon: Icon, label, detail, danger, to, onClick }: RowProps) {
  const body = (
    <>
      <Icon size={18} aria-hidden="true" className={danger ? 'text-red-600 dark:text-red-400' : 'text-slate-500 dark:text-slate-400'} />
      <span className="min-w-0 flex-1">
        <span className={cx('block font-medium', danger && 'text-red-600 dark:text-red-400')}>{label}</span>
        {detail ? <span className={cx('block text-xs text-slate-500 dark:text-slate-400', (to || onClick) && 'truncate')}>{detail}</span> : null}
      </span>
      {to || onClick ? <ChevronRight size={16} aria-hidden="true" className="text-slate-400" /> : null}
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
