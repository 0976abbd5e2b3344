import { useState, type ReactNode } from 'react';
import type { LucideIcon } from 'lucide-react';
import ChevronDown from 'lucide-react/icons/chevron-down';
import ExternalLink from 'lucide-react/icons/external-link';
import { openExternal } from '../../bridge/external';
import { cx } from '../../kit/cx';
import type { Entry } from './helpContent';

export const card = 'rounded-lg border border-line bg-surface';

export function Section({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <section aria-label={title} className={cx(card, 'flex flex-col gap-3 p-5', className)}>
      <h2 className="text-lg font-semibold">{title}</h2>
      {children}
    </section>
  );
}

/** A labelled value; with an address it opens it outside the application. */
export function InfoRow({ icon: Icon, label, value, href }: { icon: LucideIcon; label: string; value: ReactNode; href?: string }) {
  const body = (
    <>
      <Icon size={18} aria-hidden="true" className="mt-0.5 shrink-0 text-accent-fg" />
      <span className="min-w-0 flex-1">
        <span className="block text-xs font-medium uppercase tracking-wide text-fg-muted">{label}</span>
        <span className="block break-words text-sm">{value}</span>
      </span>
      {href ? <ExternalLink size={14} aria-hidden="true" className="mt-1 text-fg-muted" /> : null}
    </>
  );
  return href ? (
    <button
      type="button"
      onClick={() => void openExternal(href)}
      className="flex w-full items-start gap-3 rounded-md p-2 text-left hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus"
    >
      {body}
    </button>
  ) : (
    <div className="flex items-start gap-3 p-2">{body}</div>
  );
}

/** Questions that open and close their answers; several may be open. */
export function Disclosures({ entries, label }: { entries: readonly Entry[]; label: string }) {
  const [open, setOpen] = useState<ReadonlySet<number>>(new Set());
  const toggle = (i: number) =>
    setOpen((s) => {
      const next = new Set(s);
      if (next.has(i)) next.delete(i);
      else next.add(i);
      return next;
    });
  return (
    <ul aria-label={label} className="divide-y divide-line">
      {entries.map((entry, i) => {
        const expanded = open.has(i);
        const panel = `${label.replace(/\W+/g, '-')}-${i}`;
        return (
          <li key={entry.title}>
            <button
              type="button"
              aria-expanded={expanded}
              aria-controls={panel}
              onClick={() => toggle(i)}
              className="flex w-full items-center justify-between gap-3 rounded-md py-3 text-left text-sm font-medium focus-visible:outline-2 focus-visible:outline-focus"
            >
              {entry.title}
              <ChevronDown size={16} aria-hidden="true" className={cx('shrink-0 text-fg-muted transition-transform', expanded && 'rotate-180')} />
            </button>
            {expanded ? (
              <p id={panel} className="pb-3 text-sm text-fg-muted">
                {entry.text}
              </p>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}

export function LinkButton({ href, children }: { href: string; children: ReactNode }) {
  return (
    <button
      type="button"
      onClick={() => void openExternal(href)}
      className="inline rounded text-left text-sm font-medium text-accent-fg [overflow-wrap:anywhere] hover:underline focus-visible:outline-2 focus-visible:outline-focus"
    >
      {children}
      <ExternalLink size={12} aria-hidden="true" className="ml-1 inline align-baseline" />
    </button>
  );
}
