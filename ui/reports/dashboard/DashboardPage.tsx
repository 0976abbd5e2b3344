import { useCallback, useEffect, useMemo, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import Check from 'lucide-react/icons/check';
import ChevronsUpDown from 'lucide-react/icons/chevrons-up-down';
import Plus from 'lucide-react/icons/plus';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import Search from 'lucide-react/icons/search';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { Input } from '../../kit/Input';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../../kit/Menu';
import { useViewportWidth } from '../../kit/viewport';
import { accessTokenClaims, answerMessage, failureMessage, getOrganization, isAbort } from '../../session';
import type { OrganizationRecord } from '../../session';
import { readOrganizationDirectory, switchOrganization } from '../../shell/organizations';
import { dashboardService } from './dashboardService';
import {
  ageText,
  agentName,
  compactBarPercent,
  countLine,
  dateLine,
  DOT_CLASSES,
  durationText,
  filterRecent,
  firstName,
  greeting,
  monthBarHeight,
  overText,
  pageButtons,
  pageCount,
  priorityColor,
  PRIORITY_OPTIONS,
  RECENT_PAGE_SIZE,
  rangeText,
  STATUS_OPTIONS,
  statusColor,
  statusShares,
  ticketDate,
  type PriorityFilter,
  type StatusFilter,
} from './format';
import { baseFilter, breachedCondition, isOrganizationScope, reasonLink, ticketLink, ticketListLink, workspaceLink } from './links';
import type { DashboardRecord, DecisionReport, RecentTicket } from './record';
import { RING, ringSlices } from './ring';

const FAILED = 'Failed to load dashboard';
const WIDE_FROM_PX = 768;

interface Load {
  record: DashboardRecord | null;
  loading: boolean;
  error: string;
}

/** Loads the record on mount and on demand; nothing refreshes by itself. */
export function useDashboard(nick: string) {
  const [reloads, setReloads] = useState(0);
  const key = `${nick}\u0000${reloads}`;
  const [result, setResult] = useState<{ key: string; record: DashboardRecord | null; error: string }>({ key: '', record: null, error: '' });

  useEffect(() => {
    const controller = new AbortController();
    const fail = (error: string) => setResult((r) => ({ key, record: r.record, error }));
    dashboardService
      .get(nick, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (answer.success) setResult({ key, record: answer.value, error: '' });
        else fail(answerMessage(answer, FAILED));
      })
      .catch((error: unknown) => {
        const message = failureMessage(error, FAILED);
        if (!controller.signal.aborted && message !== null) fail(message);
      });
    return () => controller.abort();
  }, [nick, key]);

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  const loading = result.key !== key;
  const state: Load = { record: result.record, loading, error: loading ? '' : result.error };
  return { ...state, reload };
}

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const wide = useViewportWidth((w) => w >= WIDE_FROM_PX);
  const { record, loading, error, reload } = useDashboard(nick);
  const name = agentName(accessTokenClaims() as Record<string, unknown> | null);
  return wide ? (
    <WideDashboard nick={nick} name={name} record={record} loading={loading} error={error} reload={reload} />
  ) : (
    <CompactDashboard nick={nick} name={name} record={record} loading={loading} error={error} />
  );
}

// ---------- pieces shared by both layouts ----------

function Card({ title, subtitle, children, className }: { title: string; subtitle?: string; children: ReactNode; className?: string }) {
  return (
    <section aria-label={title} className={cx('rounded-lg border border-line bg-surface p-4', className)}>
      <h2 className="text-sm font-semibold text-fg">{title}</h2>
      {subtitle && <p className="text-xs text-fg-muted">{subtitle}</p>}
      <div className="mt-3">{children}</div>
    </section>
  );
}

function Tile({ label, value, to, line }: { label: string; value: string | number; to?: string; line?: string }) {
  const body = (
    <>
      <span className="block text-xs text-fg-muted">{label}</span>
      <span className="block text-xl font-semibold text-fg">{value}</span>
      {line && <span className="block text-xs text-fg-muted">{line}</span>}
    </>
  );
  const cls = 'block rounded-md border border-line p-3';
  return to ? (
    <Link
      to={to}
      aria-label={[label, value, line].filter((x) => x !== undefined && x !== '').join(' ')}
      className={cx(cls, 'hover:border-violet-400 focus-visible:outline-2 focus-visible:outline-focus')}
    >
      {body}
    </Link>
  ) : (
    <div className={cls}>{body}</div>
  );
}

function Header({ greetingText, badges }: { greetingText: string; badges?: ReactNode }) {
  return (
    <header>
      <p className="text-sm text-fg-muted">{dateLine(new Date())}</p>
      <h1 className="text-2xl font-semibold text-fg">{greetingText}</h1>
      {badges}
    </header>
  );
}

function HeaderBadges({ record }: { record: DashboardRecord | null }) {
  const items = [
    `Assigned: ${record?.my_work.assigned_to_me ?? 0}`,
    `Unread: ${record?.my_work.unread ?? 0}`,
    `High: ${record?.need_attention.high_priority ?? 0}`,
    `SLA: ${record?.need_attention.sla_nearing_breach ?? 0}`,
  ];
  return (
    <ul aria-label="Your work" className="mt-2 flex flex-wrap gap-2">
      {items.map((t) => (
        <li key={t} className="rounded-full bg-accent-soft px-2.5 py-0.5 text-xs font-medium text-accent-soft-fg">
          {t}
        </li>
      ))}
    </ul>
  );
}

function OverviewTiles({ nick, record }: { nick: string; record: DashboardRecord }) {
  const s = record.stats;
  return (
    <div className="grid grid-cols-2 gap-3 sm:grid-cols-4 lg:grid-cols-7">
      <Tile label="Total" value={s.total} to={ticketListLink(nick, 'Recently')} />
      <Tile label="Open" value={s.open} to={ticketListLink(nick, 'Open')} />
      <Tile label="Pending" value={s.pending} to={ticketListLink(nick, 'Pending')} />
      <Tile label="Closed" value={s.closed} to={ticketListLink(nick, 'Closed')} />
      <Tile label="Agents" value={s.agents} to={workspaceLink(nick, 'agents')} />
      <Tile label="Contacts" value={s.contacts} to={workspaceLink(nick, 'contacts')} />
      <Tile label="Customers" value={s.customers} to={workspaceLink(nick, 'organizations')} />
    </div>
  );
}

function MyWorkTiles({ record }: { record: DashboardRecord }) {
  return (
    <div className="grid grid-cols-2 gap-3">
      <Tile label="Assigned to me" value={record.my_work.assigned_to_me} />
      <Tile label="Unread" value={record.my_work.unread} />
      <Tile label="My total tickets" value={record.summary.my_tickets} />
      <Tile label="Created today" value={record.summary.today_created} />
    </div>
  );
}

function Dot({ color }: { color: keyof typeof DOT_CLASSES }) {
  return <span aria-hidden className={cx('inline-block h-2 w-2 shrink-0 rounded-full', DOT_CLASSES[color])} />;
}

// ---------- wide layout ----------

interface LayoutProps {
  nick: string;
  name: string;
  record: DashboardRecord | null;
  loading: boolean;
  error: string;
}

function Placeholder({ className }: { className: string }) {
  return <div aria-hidden className={cx('animate-pulse rounded-lg bg-surface-muted', className)} />;
}

function WideDashboard({ nick, name, record, loading, error, reload }: LayoutProps & { reload: () => void }) {
  const heading = name ? `${greeting(new Date().getHours())}, ${name}` : greeting(new Date().getHours());
  let body: ReactNode;
  if (loading) {
    body = (
      <div aria-busy="true" aria-label="Loading dashboard" className="space-y-4">
        <div className="grid grid-cols-7 gap-3">
          {Array.from({ length: 7 }, (_, i) => (
            <Placeholder key={i} className="h-20" />
          ))}
        </div>
        <div className="grid grid-cols-3 gap-4">
          {Array.from({ length: 3 }, (_, i) => (
            <Placeholder key={i} className="h-48" />
          ))}
        </div>
      </div>
    );
  } else if (error) {
    body = (
      <div role="alert" className="rounded-lg border border-red-200 bg-red-50 p-4 text-sm text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200">
        <p>{error}</p>
        <Button className="mt-3" onClick={reload}>
          Retry
        </Button>
      </div>
    );
  } else if (record) {
    body = (
      <>
        {record.decision && <DecisionCard nick={nick} decision={record.decision} />}
        <Card title="Organization Overview">
          <OverviewTiles nick={nick} record={record} />
        </Card>
        <section aria-labelledby="my-dashboard" className="space-y-3">
          <h2 id="my-dashboard" className="text-base font-semibold text-fg">
            My Dashboard
          </h2>
          <div className="grid gap-4 lg:grid-cols-3">
            <Card title="My Work" subtitle="Tickets assigned to you">
              <MyWorkTiles record={record} />
            </Card>
            <Card title="Urgent / Need Attention" subtitle="Org-wide tickets needing action">
              <div className="grid grid-cols-2 gap-3">
                <Tile label="High priority" value={record.need_attention.high_priority} />
                <Tile label="SLA nearing" value={record.need_attention.sla_nearing_breach} />
                <Tile label="Unread tickets" value={record.summary.unread_tickets} />
              </div>
            </Card>
            <PerformanceCard record={record} />
          </div>
        </section>
        <div className="grid gap-4 lg:grid-cols-2">
          <Card title="Monthly Tickets" subtitle="Last 6 months">
            <MonthlyChart months={record.monthly_stats} />
          </Card>
          <Card title="By Status" subtitle="Recent tickets distribution">
            <StatusRing tickets={record.recent_tickets} />
          </Card>
        </div>
        <RecentTickets nick={nick} tickets={record.recent_tickets} reload={reload} />
      </>
    );
  }
  return (
    <div className="mx-auto max-w-7xl space-y-6 p-6">
      <Header greetingText={heading} badges={<HeaderBadges record={record} />} />
      {body}
    </div>
  );
}

function PerformanceCard({ record }: { record: DashboardRecord }) {
  const p = record.my_performance;
  const rate = Math.round(p.completion_rate);
  const fill = Math.min(100, Math.max(0, p.completion_rate));
  return (
    <Card title="My Performance" subtitle="Your output today">
      <div className="grid grid-cols-3 gap-3">
        <Tile label="Resolved" value={p.resolved_today} />
        <Tile label="Avg resp." value={durationText(p.avg_response_minutes)} />
        <Tile label="Rate" value={`${rate}%`} />
      </div>
      <div
        role="progressbar"
        aria-label="Completion progress"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={fill}
        className="mt-3 h-2 overflow-hidden rounded-full bg-surface-muted"
      >
        <div className="h-full rounded-full bg-violet-500" style={{ width: `${fill}%` }} />
      </div>
      <p className="mt-2 text-xs text-fg-muted">Response time estimated from first move to In Progress.</p>
    </Card>
  );
}

function DecisionCard({ nick, decision: d }: { nick: string; decision: DecisionReport }) {
  const org = isOrganizationScope(d.scope);
  const base = baseFilter(d.scope);
  const linkCls = 'text-accent-fg underline-offset-2 hover:underline';
  return (
    <section aria-labelledby="decision-report" className="rounded-lg border border-line bg-surface p-4">
      <div className="flex items-baseline gap-2">
        <h2 id="decision-report" className="text-base font-semibold text-fg">
          Decision report
        </h2>
        <span className="text-xs text-fg-muted">{org ? 'Whole organization' : 'Tickets you are on'}</span>
      </div>
      <div className="mt-3 grid grid-cols-2 gap-3 md:grid-cols-4">
        <Tile label="Active" value={d.active} to={ticketListLink(nick, base)} />
        <Tile label="Open" value={d.open} to={ticketListLink(nick, 'Open')} />
        <Tile label="Unassigned" value={d.unassigned} to={ticketListLink(nick, 'New')} />
        <Tile
          label="SLA breached"
          value={d.sla_breached}
          line={`${d.response_breached} response · ${d.resolution_breached} resolution`}
          to={ticketListLink(nick, base, { sla_breached: breachedCondition(d.scope) })}
        />
      </div>
      <div className="mt-3 flex flex-wrap gap-4 text-sm">
        <Link className={linkCls} to={ticketListLink(nick, base, { sla_nearing: 'any' })}>
          {d.sla_nearing} breaching within the hour
        </Link>
        {d.oldest_open && (
          <Link className={linkCls} to={ticketLink(nick, d.oldest_open.id)}>
            Oldest: {d.oldest_open.ticket_number} · {ageText(d.oldest_open.age_hours)}
          </Link>
        )}
      </div>
      <div className="mt-4 grid gap-4 lg:grid-cols-3">
        <div>
          <h3 className="text-sm font-medium text-fg">Why the SLA slipped</h3>
          {d.reasons.length === 0 ? (
            <p className="mt-1 text-sm text-fg-muted">No breached tickets to explain.</p>
          ) : (
            <ul className="mt-1 space-y-1 text-sm">
              {d.reasons.map((r) => (
                <li key={r.key}>
                  <Link className="block rounded p-1 hover:bg-surface-muted" to={reasonLink(nick, d.scope, r)}>
                    <span className="font-semibold">{r.count}</span> <span>{r.label}</span>{' '}
                    {r.hint && <span className="block text-xs text-fg-muted">{r.hint}</span>}
                  </Link>
                </li>
              ))}
            </ul>
          )}
        </div>
        {org && d.by_agent.length > 0 && (
          <div>
            <h3 className="text-sm font-medium text-fg">By agent</h3>
            <ul className="mt-1 space-y-1 text-sm">
              {d.by_agent.map((a) => (
                <li key={a.agent_id || a.agent_name} className="flex justify-between gap-2">
                  <span>{a.agent_name || 'Unnamed agent'}</span>
                  <span className="text-fg-muted">
                    {a.breached > 0 && `${a.breached} breached · `}
                    {a.active} active
                  </span>
                </li>
              ))}
            </ul>
          </div>
        )}
        <div>
          <h3 className="text-sm font-medium text-fg">Read this first</h3>
          <ul className="mt-1 list-disc space-y-1 pl-5 text-sm">
            {d.highlights.map((h, i) => (
              <li key={i}>{h}</li>
            ))}
          </ul>
          {d.worst.length > 0 && (
            <>
              <h4 className="mt-3 text-xs font-medium uppercase text-fg-muted">Furthest over</h4>
              <ul className="mt-1 space-y-1 text-sm">
                {d.worst.map((w) => (
                  <li key={w.id}>
                    <Link className="block rounded p-1 hover:bg-surface-muted" to={ticketLink(nick, w.id)}>
                      <span className="font-medium">{w.ticket_number}</span> {w.title || 'Untitled'}{' '}
                      <span className="block text-xs text-fg-muted">
                        {w.agent_name || 'Unassigned'} · {overText(w.over_by_minutes)}
                      </span>
                    </Link>
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      </div>
    </section>
  );
}

const BAR_W = 36;
const BAR_GAP = 16;
const CHART_TOP = 18;
const CHART_BAR_AREA = 120;

export function MonthlyChart({ months }: { months: { month: string; count: number }[] }) {
  if (months.length === 0) return <p className="text-sm text-fg-muted">No data</p>;
  const largest = Math.max(...months.map((m) => m.count));
  const width = months.length * (BAR_W + BAR_GAP) + BAR_GAP;
  const baseline = CHART_TOP + CHART_BAR_AREA;
  const summary = months.map((m) => `${m.month}: ${m.count}`).join(', ');
  return (
    <svg role="img" aria-label={`Tickets per month: ${summary}`} viewBox={`0 0 ${width} ${baseline + 20}`} className="h-44 w-full max-w-lg">
      {months.map((m, i) => {
        const h = monthBarHeight(m.count, largest);
        const x = BAR_GAP + i * (BAR_W + BAR_GAP);
        return (
          <g key={`${m.month}-${i}`}>
            <rect data-testid="month-bar" x={x} y={baseline - h} width={BAR_W} height={h} rx={4} fill="#6366f1" />
            <text x={x + BAR_W / 2} y={baseline - h - 4} textAnchor="middle" fontSize="11" className="fill-slate-700 dark:fill-slate-200">
              {m.count}
            </text>
            <text x={x + BAR_W / 2} y={baseline + 14} textAnchor="middle" fontSize="11" className="fill-slate-500 dark:fill-slate-400">
              {m.month}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

export function StatusRing({ tickets }: { tickets: RecentTicket[] }) {
  const slices = useMemo(() => ringSlices(tickets), [tickets]);
  if (slices.length === 0) return <p className="text-sm text-fg-muted">No data</p>;
  return (
    <div className="flex items-center gap-6">
      <svg
        role="img"
        aria-label={`Status of ${tickets.length} recent tickets: ${slices.map((s) => s.label).join(', ')}`}
        viewBox="0 0 160 160"
        className="h-40 w-40"
      >
        {slices.map((s) => (
          <path key={s.name} d={s.path} fill={s.color} fillRule="evenodd">
            <title>{s.label}</title>
          </path>
        ))}
        <text
          x={RING.cx}
          y={RING.cy}
          textAnchor="middle"
          dominantBaseline="central"
          fontSize="20"
          fontWeight="600"
          className="fill-slate-900 dark:fill-slate-100"
        >
          {tickets.length}
        </text>
      </svg>
      <ul aria-label="Status legend" className="space-y-1 text-sm">
        {slices.map((s) => (
          <li key={s.name} className="flex items-center gap-2">
            <span aria-hidden className="inline-block h-2.5 w-2.5 rounded-sm" style={{ backgroundColor: s.color }} />
            {s.label}
          </li>
        ))}
      </ul>
    </div>
  );
}

function RecentTickets({ nick, tickets, reload }: { nick: string; tickets: RecentTicket[]; reload: () => void }) {
  const navigate = useNavigate();
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<StatusFilter>('all');
  const [priority, setPriority] = useState<PriorityFilter>('all');
  const [page, setPage] = useState(1);
  const filtered = useMemo(() => filterRecent(tickets, search, status, priority), [tickets, search, status, priority]);
  const pages = pageCount(filtered.length);
  const current = Math.min(page, pages);
  const shown = filtered.slice((current - 1) * RECENT_PAGE_SIZE, current * RECENT_PAGE_SIZE);
  const open = (t: RecentTicket) => void navigate(ticketLink(nick, t.id));
  const onRowKey = (event: KeyboardEvent<HTMLTableRowElement>, t: RecentTicket) => {
    if (event.key === 'Enter') open(t);
  };
  const selectCls = 'h-9 rounded-md border border-line-strong bg-white px-2 text-sm dark:bg-slate-800';
  return (
    <section aria-labelledby="recent-tickets" className="rounded-lg border border-line bg-surface p-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h2 id="recent-tickets" className="text-base font-semibold text-fg">
            Recent Tickets
          </h2>
          <p className="text-xs text-fg-muted">{countLine(filtered.length)}</p>
        </div>
        <div className="flex gap-2">
          <Link
            to={ticketListLink(nick, 'MyTickets')}
            className="inline-flex h-8 items-center rounded-md border border-line-strong px-3 text-sm font-medium hover:bg-surface-muted"
          >
            View All
          </Link>
          <Button size="sm" onClick={reload}>
            <RefreshCw aria-hidden className="h-4 w-4" />
            Refresh
          </Button>
        </div>
      </div>
      <div className="mt-3 flex flex-wrap gap-2">
        <div className="relative min-w-56 flex-1">
          <Search aria-hidden className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-fg-muted" />
          <Input
            type="search"
            aria-label="Search tickets"
            placeholder="Search tickets..."
            className="pl-8"
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
          />
        </div>
        <select
          aria-label="Status"
          className={selectCls}
          value={status}
          onChange={(e) => {
            setStatus(e.target.value as StatusFilter);
            setPage(1);
          }}
        >
          {STATUS_OPTIONS.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <select
          aria-label="Priority"
          className={selectCls}
          value={priority}
          onChange={(e) => {
            setPriority(e.target.value as PriorityFilter);
            setPage(1);
          }}
        >
          {PRIORITY_OPTIONS.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      </div>
      {shown.length === 0 ? (
        <p className="mt-4 text-sm text-fg-muted">No tickets match the current filters.</p>
      ) : (
        <table aria-label="Recent tickets" className="mt-3 w-full text-left text-sm">
          <thead className="text-xs uppercase text-fg-muted">
            <tr>
              <th className="py-2 pr-3 font-medium">Ticket</th>
              <th className="py-2 pr-3 font-medium">Subject</th>
              <th className="py-2 pr-3 font-medium">Status</th>
              <th className="py-2 pr-3 font-medium">Priority</th>
              <th className="py-2 font-medium">Date</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((t) => (
              <tr
                key={t.id}
                tabIndex={0}
                aria-label={`${t.ticket_number} ${t.title || 'Untitled'}`}
                onClick={() => open(t)}
                onKeyDown={(e) => onRowKey(e, t)}
                className="cursor-pointer border-t border-line hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus"
              >
                <td className="py-2 pr-3 font-medium">{t.ticket_number}</td>
                <td className="py-2 pr-3">
                  <span className="block">{t.title || 'Untitled'}</span>
                  {t.agent_name && <span className="block text-xs text-fg-muted">{t.agent_name}</span>}
                </td>
                <td className="py-2 pr-3">
                  <span className="inline-flex items-center gap-1.5">
                    <Dot color={statusColor(t.status_name)} />
                    {t.status_name || '—'}
                  </span>
                </td>
                <td className="py-2 pr-3">
                  <span className="inline-flex items-center gap-1.5 capitalize">
                    <Dot color={priorityColor(t.priority)} />
                    {t.priority || '—'}
                  </span>
                </td>
                <td className="py-2">{ticketDate(t.created_at)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {pages > 1 && (
        <nav aria-label="Recent tickets pages" className="mt-3 flex flex-wrap items-center gap-2 text-sm">
          <span className="mr-auto text-fg-muted">{rangeText(current, filtered.length)}</span>
          <Button size="sm" disabled={current === 1} onClick={() => setPage(current - 1)}>
            ← Prev
          </Button>
          {pageButtons(current, pages).map((p, i) =>
            p === 'gap' ? (
              <span key={`gap-${i}`} aria-hidden className="px-1">
                …
              </span>
            ) : (
              <Button
                key={p}
                size="sm"
                variant={p === current ? 'primary' : 'secondary'}
                aria-current={p === current ? 'page' : undefined}
                aria-label={`Page ${p}`}
                onClick={() => setPage(p)}
              >
                {p}
              </Button>
            ),
          )}
          <Button size="sm" disabled={current === pages} onClick={() => setPage(current + 1)}>
            Next →
          </Button>
        </nav>
      )}
    </section>
  );
}

// ---------- compact layout ----------

function CompactDashboard({ nick, name, record, loading, error }: LayoutProps) {
  const heading = `${greeting(new Date().getHours())}, ${firstName(name)}`;
  let body: ReactNode;
  if (loading) {
    body = (
      <div aria-busy="true" aria-label="Loading dashboard" className="space-y-3">
        {Array.from({ length: 4 }, (_, i) => (
          <Placeholder key={i} className="h-24" />
        ))}
      </div>
    );
  } else if (error) {
    body = (
      <p role="alert" className="text-sm text-red-700 dark:text-red-300">
        {error}
      </p>
    );
  } else if (record) {
    const s = record.stats;
    const [openPct, pendingPct, closedPct] = statusShares(s.open, s.pending, s.closed);
    body = (
      <>
        {record.decision && <CompactDecision nick={nick} decision={record.decision} />}
        <Card title="Organization Overview">
          <OverviewTiles nick={nick} record={record} />
        </Card>
        <Card title="Urgent / Need Attention">
          <div className="grid grid-cols-2 gap-3">
            <Tile label="High priority" value={record.need_attention.high_priority} />
            <Tile label="SLA nearing" value={record.need_attention.sla_nearing_breach} />
          </div>
        </Card>
        <Card title="My Work">
          <MyWorkTiles record={record} />
        </Card>
        <Card title="Monthly Tickets" subtitle={`Last ${record.monthly_stats.length || 6} months`}>
          <CompactMonthly months={record.monthly_stats} />
        </Card>
        <Card title="By Status" subtitle="Ticket distribution">
          <ul className="space-y-2 text-sm">
            {(
              [
                ['Open', openPct],
                ['Pending', pendingPct],
                ['Closed', closedPct],
              ] as const
            ).map(([label, pct]) => (
              <li key={label}>
                <div className="flex justify-between">
                  <span>{label}</span>
                  <span>{pct}%</span>
                </div>
                <div
                  role="progressbar"
                  aria-label={label}
                  aria-valuemin={0}
                  aria-valuemax={100}
                  aria-valuenow={pct}
                  className="h-2 rounded-full bg-surface-muted"
                >
                  <div className="h-full rounded-full bg-violet-500" style={{ width: `${pct}%` }} />
                </div>
              </li>
            ))}
          </ul>
        </Card>
      </>
    );
  }
  return (
    <div className="space-y-4 p-4">
      <OrganizationSwitcher nick={nick} />
      <Header greetingText={heading} badges={<HeaderBadges record={record} />} />
      {body}
    </div>
  );
}

function CompactMonthly({ months }: { months: { month: string; count: number }[] }) {
  if (months.length === 0) return <p className="text-sm text-fg-muted">No data yet</p>;
  const largest = Math.max(...months.map((m) => m.count));
  const step = 100 / months.length;
  return (
    <svg
      role="img"
      aria-label={`Tickets per month: ${months.map((m) => `${m.month}: ${m.count}`).join(', ')}`}
      viewBox="0 0 100 70"
      preserveAspectRatio="none"
      className="h-28 w-full"
    >
      {months.map((m, i) => {
        const h = (compactBarPercent(m.count, largest) / 100) * 56;
        return (
          <g key={`${m.month}-${i}`}>
            <rect x={i * step + step * 0.2} y={56 - h} width={step * 0.6} height={h} rx={1} fill="#6366f1" />
            <text x={i * step + step / 2} y={67} textAnchor="middle" fontSize="6" className="fill-slate-500">
              {m.month}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

function CompactDecision({ nick, decision: d }: { nick: string; decision: DecisionReport }) {
  const org = isOrganizationScope(d.scope);
  return (
    <Card title={`Decision report · ${org ? 'organization' : 'my tickets'}`}>
      <div className="grid grid-cols-3 gap-2">
        <Tile label="Open" value={d.open} to={ticketListLink(nick, 'Open')} />
        <Tile label="Unassigned" value={d.unassigned} to={ticketListLink(nick, 'New')} />
        <Tile label="SLA breached" value={d.sla_breached} to={ticketListLink(nick, baseFilter(d.scope), { sla_breached: breachedCondition(d.scope) })} />
      </div>
      {d.highlights.length > 0 && (
        <ul className="mt-3 list-disc space-y-1 pl-5 text-sm">
          {d.highlights.map((h, i) => (
            <li key={i}>{h}</li>
          ))}
        </ul>
      )}
      {d.reasons.length > 0 && (
        <ul className="mt-2 space-y-1 text-sm">
          {d.reasons.map((r) => (
            <li key={r.key}>
              {r.count} · {r.label}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function OrganizationSwitcher({ nick }: { nick: string }) {
  const navigate = useNavigate();
  const current = getOrganization(nick);
  const [orgs, setOrgs] = useState<OrganizationRecord[]>([]);
  useEffect(() => {
    const controller = new AbortController();
    readOrganizationDirectory(controller.signal)
      .then((list) => {
        if (!controller.signal.aborted) setOrgs(list);
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted && !isAbort(error)) console.error('Could not load the organizations:', error);
      });
    return () => controller.abort();
  }, []);
  const title = current?.name || nick;
  return (
    <Menu
      label="Organizations"
      trigger={
        <button
          type="button"
          aria-label={`Organization: ${title}`}
          className="flex w-full items-center gap-3 rounded-lg border border-line bg-surface p-3 text-left"
        >
          <span className="min-w-0 flex-1">
            <span className="block truncate font-semibold">{title}</span>
            <span className="block truncate text-xs text-fg-muted">{nick} · Organization</span>
          </span>
          <ChevronsUpDown aria-hidden className="h-4 w-4 text-fg-muted" />
        </button>
      }
    >
      <MenuLabel>Organizations</MenuLabel>
      {orgs.map((o) => (
        <MenuItem key={o.id || o.nick_name} onSelect={() => void switchOrganization(o)}>
          <span className="min-w-0 flex-1">
            <span className="block truncate">{o.name}</span>
            <span className="block truncate text-xs text-fg-muted">{o.nick_name}</span>
          </span>
          {o.nick_name === nick && <Check aria-label="Current organization" className="h-4 w-4 text-accent-fg" />}
        </MenuItem>
      ))}
      <MenuSeparator />
      <MenuItem onSelect={() => void navigate('/organization/create')}>
        <Plus aria-hidden className="h-4 w-4" />
        Add Organization
      </MenuItem>
    </Menu>
  );
}
