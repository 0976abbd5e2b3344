// Building blocks shared by the insights tabs: panels, figure cards, badges,
// page buttons, and the SVG charts (each with a title and its figures as text).
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { cx } from '../../kit/cx';
import { RING, type RingSlice } from '../dashboard/ring';
import { barLength, TONE_TEXT, type PageItem, type Tone } from './format';

export const MUTED = 'text-fg-muted';

/** `label` names the region where the title alone would repeat on the page. */
export function Panel({
  title,
  label,
  subtitle,
  badge,
  children,
  className,
}: {
  title: string;
  label?: string;
  subtitle?: string;
  badge?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section aria-label={label ?? title} className={cx('rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-700 dark:bg-slate-900', className)}>
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-sm font-semibold text-slate-900 dark:text-slate-100">{title}</h2>
          {subtitle && <p className={cx('text-xs', MUTED)}>{subtitle}</p>}
        </div>
        {badge}
      </div>
      <div className="mt-3">{children}</div>
    </section>
  );
}

export function Pill({ children, tone = 'plain' }: { children: ReactNode; tone?: Tone | 'blue' | 'violet' }) {
  const cls: Record<string, string> = {
    plain: 'bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200',
    green: 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/50 dark:text-emerald-200',
    amber: 'bg-amber-100 text-amber-800 dark:bg-amber-900/50 dark:text-amber-200',
    red: 'bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200',
    blue: 'bg-blue-100 text-blue-800 dark:bg-blue-900/50 dark:text-blue-200',
    violet: 'bg-violet-100 text-violet-800 dark:bg-violet-900/50 dark:text-violet-200',
  };
  return <span className={cx('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', cls[tone])}>{children}</span>;
}

export const CARD_TONES: Record<string, string> = {
  ...TONE_TEXT,
  blue: 'text-blue-600 dark:text-blue-400',
};

export function Figure({
  label,
  value,
  hint,
  tone = 'plain',
  to,
  title,
  extra,
}: {
  label: string;
  value: ReactNode;
  hint?: ReactNode;
  tone?: string;
  to?: string;
  title?: string;
  extra?: ReactNode;
}) {
  const body = (
    <>
      <span className={cx('block text-xs', MUTED)}>{label}</span>{' '}
      <span className={cx('block text-xl font-semibold text-slate-900 dark:text-slate-100', CARD_TONES[tone])}>{value}</span>{' '}
      {hint && <span className={cx('block text-xs', MUTED)}>{hint}</span>}
      {extra}
    </>
  );
  const cls = 'block rounded-lg border border-slate-200 bg-white p-3 dark:border-slate-700 dark:bg-slate-900';
  return to ? (
    <Link to={to} title={title} className={cx(cls, 'hover:border-violet-400 focus-visible:outline-2 focus-visible:outline-violet-500')}>
      {body}
    </Link>
  ) : (
    <div className={cls}>{body}</div>
  );
}

export function Empty({ children }: { children: ReactNode }) {
  return <p className={cx('py-6 text-center text-sm', MUTED)}>{children}</p>;
}

/** Page buttons over a list of page items ("…" over gaps), with optional first/last and previous/next. */
export function PageButtons({
  label,
  current,
  pages,
  items,
  onPage,
  ends,
}: {
  label: string;
  current: number;
  pages: number;
  items: PageItem[];
  onPage: (p: number) => void;
  ends?: boolean;
}) {
  const btn =
    'min-w-8 rounded px-2 py-1 text-xs border border-slate-200 dark:border-slate-700 disabled:opacity-40 enabled:hover:bg-slate-100 dark:enabled:hover:bg-slate-800';
  return (
    <nav aria-label={label} className="flex flex-wrap items-center gap-1">
      {ends && (
        <button type="button" className={btn} aria-label="First page" disabled={current <= 1} onClick={() => onPage(1)}>
          «
        </button>
      )}
      <button type="button" className={btn} aria-label="Previous page" disabled={current <= 1} onClick={() => onPage(current - 1)}>
        ‹
      </button>
      {items.map((it, i) =>
        it === 'gap' ? (
          <span key={`gap${i}`} aria-hidden="true" className={cx('px-1 text-xs', MUTED)}>
            …
          </span>
        ) : (
          <button
            key={it}
            type="button"
            aria-label={`Page ${it}`}
            aria-current={it === current ? 'page' : undefined}
            className={cx(btn, it === current && 'border-violet-600 bg-violet-600 text-white enabled:hover:bg-violet-700 dark:border-violet-500')}
            onClick={() => onPage(it)}
          >
            {it}
          </button>
        ),
      )}
      <button type="button" className={btn} aria-label="Next page" disabled={current >= pages} onClick={() => onPage(current + 1)}>
        ›
      </button>
      {ends && (
        <button type="button" className={btn} aria-label="Last page" disabled={current >= pages} onClick={() => onPage(pages)}>
          »
        </button>
      )}
    </nav>
  );
}

// ---------- charts ----------

/** A ring of slices around a centre text; an empty ring when there are none. */
export function Ring({
  title,
  slices,
  centre,
  centreLabel,
  size = 140,
}: {
  title: string;
  slices: RingSlice[];
  centre: string;
  centreLabel?: string;
  size?: number;
}) {
  const figures = slices.length === 0 ? 'no data' : slices.map((s) => `${s.name} ${s.count} (${s.pct}%)`).join(', ');
  return (
    <svg viewBox="0 0 160 160" width={size} height={size} role="img" aria-label={`${title}: ${figures}`} className="shrink-0">
      <title>{`${title}: ${figures}`}</title>
      <circle
        cx={RING.cx}
        cy={RING.cy}
        r={(RING.outer + RING.inner) / 2}
        fill="none"
        strokeWidth={RING.outer - RING.inner}
        className="stroke-slate-100 dark:stroke-slate-800"
      />
      {slices.map((s) => (
        <path key={s.name} d={s.path} fill={s.color} />
      ))}
      <text x={RING.cx} y={RING.cy - 2} textAnchor="middle" className="fill-slate-900 text-[22px] font-semibold dark:fill-slate-100">
        {centre}
      </text>
      {centreLabel && (
        <text x={RING.cx} y={RING.cy + 16} textAnchor="middle" className="fill-slate-500 text-[11px] dark:fill-slate-400">
          {centreLabel}
        </text>
      )}
    </svg>
  );
}

/** A ring filled to a percentage (capped at 100). */
export function Gauge({ label, pct, color }: { label: string; pct: number; color: string }) {
  const fill = Math.max(0, Math.min(100, pct));
  const r = 26;
  const c = 2 * Math.PI * r;
  return (
    <svg viewBox="0 0 64 64" width={56} height={56} role="img" aria-label={`${label}: ${Math.round(fill)}%`} className="shrink-0">
      <title>{`${label}: ${Math.round(fill)}%`}</title>
      <circle cx="32" cy="32" r={r} fill="none" strokeWidth="7" className="stroke-slate-100 dark:stroke-slate-800" />
      <circle
        cx="32"
        cy="32"
        r={r}
        fill="none"
        strokeWidth="7"
        stroke={color}
        strokeDasharray={`${(fill / 100) * c} ${c}`}
        transform="rotate(-90 32 32)"
        strokeLinecap="butt"
      />
      <text x="32" y="36" textAnchor="middle" className="fill-slate-900 text-[13px] font-semibold dark:fill-slate-100">
        {Math.round(fill)}%
      </text>
    </svg>
  );
}

export interface Series {
  label: string;
  color: string;
  values: number[];
}

export const LINE_PLOT = { width: 460, height: 155, left: 34, bottom: 22 } as const;

/** The x of point i of n spread over the plot's width; a single point sits in the middle. */
export function pointX(i: number, n: number): number {
  const w = LINE_PLOT.width - LINE_PLOT.left;
  if (n <= 1) return LINE_PLOT.left + w / 2;
  return LINE_PLOT.left + (i * w) / (n - 1);
}

/** Lines over a shared scale (the largest value, at least 1); lines need two points. */
export function LineChart({ title, series, labels }: { title: string; series: Series[]; labels: string[] }) {
  const n = labels.length;
  const max = Math.max(1, ...series.flatMap((s) => s.values));
  const plotH = LINE_PLOT.height - LINE_PLOT.bottom;
  const y = (v: number) => plotH - (v / max) * (plotH - 8);
  const figures = series.map((s) => `${s.label} ${s.values.reduce((a, b) => a + b, 0)} in total`).join(', ');
  return (
    <svg viewBox={`0 0 ${LINE_PLOT.width} ${LINE_PLOT.height}`} className="h-auto w-full" role="img" aria-label={`${title}: ${n} days; ${figures}`}>
      <title>{`${title}: ${n} days; ${figures}`}</title>
      {[0.25, 0.5, 0.75, 1].map((f) => (
        <g key={f}>
          <line
            x1={LINE_PLOT.left}
            x2={LINE_PLOT.width}
            y1={y(max * f)}
            y2={y(max * f)}
            strokeDasharray="3 3"
            className="stroke-slate-200 dark:stroke-slate-700"
          />
          <text x={LINE_PLOT.left - 4} y={y(max * f) + 3} textAnchor="end" className="fill-slate-500 text-[9px] dark:fill-slate-400">
            {Math.round(max * f)}
          </text>
        </g>
      ))}
      <line x1={LINE_PLOT.left} x2={LINE_PLOT.width} y1={plotH} y2={plotH} className="stroke-slate-300 dark:stroke-slate-600" />
      {series.map((s) =>
        s.values.length >= 2 ? (
          <polyline
            key={s.label}
            fill="none"
            stroke={s.color}
            strokeWidth="2"
            points={s.values.map((v, i) => `${pointX(i, n).toFixed(1)},${y(v).toFixed(1)}`).join(' ')}
          />
        ) : (
          s.values.map((v, i) => <circle key={`${s.label}${i}`} cx={pointX(i, n)} cy={y(v)} r="3" fill={s.color} />)
        ),
      )}
      {labels.map((l, i) =>
        n <= 8 || i === 0 || i === n - 1 || i % Math.ceil(n / 6) === 0 ? (
          <text key={`${l}${i}`} x={pointX(i, n)} y={LINE_PLOT.height - 6} textAnchor="middle" className="fill-slate-500 text-[9px] dark:fill-slate-400">
            {l}
          </text>
        ) : null,
      )}
    </svg>
  );
}

export function Legend({ items }: { items: { label: string; color: string; value?: ReactNode }[] }) {
  return (
    <ul className="flex flex-wrap gap-x-4 gap-y-1 text-xs">
      {items.map((it) => (
        <li key={it.label} className="flex items-center gap-1.5">
          <span aria-hidden="true" className="inline-block h-2.5 w-2.5 rounded-sm" style={{ backgroundColor: it.color }} />
          <span>{it.label}</span>
          {it.value !== undefined && <span className="font-semibold">{it.value}</span>}
        </li>
      ))}
    </ul>
  );
}

/** A horizontal bar `len` units long in a row of `max` units, with the value after it. */
export function HBar({ len, max, color, value, label }: { len: number; max: number; color: string; value: number; label: string }) {
  return (
    <svg
      viewBox={`0 0 ${max + 40} 12`}
      width="100%"
      height="12"
      role="img"
      aria-label={`${label} ${value}`}
      preserveAspectRatio="xMinYMid meet"
      className="block max-w-[320px]"
    >
      <rect x="0" y="1" width={len} height="10" rx="2" fill={color} />
      <text x={len + 4} y="10" className="fill-slate-700 text-[10px] dark:fill-slate-200">
        {value}
      </text>
    </svg>
  );
}

export { barLength };
