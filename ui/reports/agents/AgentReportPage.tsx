import { useEffect, useMemo, useState, useSyncExternalStore, type CSSProperties, type ReactNode } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import Download from 'lucide-react/icons/download';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import X from 'lucide-react/icons/x';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { ListError } from '../../kit/ListStates';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { PermissionGate } from '../../shell/PermissionGate';
import { showToast } from '../../shell/notifications/centre';
import { agents as agentsService } from '../../team/agents/agentsService';
import { ticketStatuses } from '../../tickets/statuses/ticketStatusService';
import { tickets as ticketsService } from '../../tickets/ticketsService';
import { DateRange, StatCard } from '../ticket/parts';
import { CSV_FILE, saveFile } from '../ticket/save';
import { AgentReportModel, type AgentReportState } from './controller';
import { agentCsv, csvFileName } from './csv';
import {
  agentBadges,
  agentRow,
  aging,
  AGING_BUCKETS,
  displayName,
  durationText,
  extraStatuses,
  filterAgentTickets,
  initialOf,
  leaderboard,
  PENDING_FILTER,
  percentOf,
  priorityBreakdown,
  priorityLabel,
  resolutionTimes,
  responseTimes,
  searchAgents,
  slaPerformance,
  slaText,
  sortAgents,
  statusColor,
  statusMix,
  statusName,
  tableDate,
  titleOf,
  totals,
  WORKLOAD_LABELS,
  workloadOf,
  type AgentProfile,
  type AgentTicket,
  type Sort,
  type SortKey,
  type TicketFilter,
} from './model';

const AGENTS_PER_PAGE = 20;
const TICKETS_PER_PAGE = 25;

export function Component() {
  return (
    <PermissionGate page="reports">
      <AgentReport />
    </PermissionGate>
  );
}

function AgentReport() {
  const nick = useParams().organization_nickname ?? '';
  const model = useMemo(
    () =>
      new AgentReportModel({
        agents: (signal) => agentsService.list(nick, { page: 1, limit: 100 }, { signal }),
        statuses: (signal) => ticketStatuses.filter(nick, 1, 100, { signal }),
        report: (query, signal) => ticketsService.report(nick, query, { signal }),
      }),
    [nick],
  );
  useEffect(() => {
    void model.start();
    return () => model.dispose();
  }, [model]);
  const state = useSyncExternalStore(model.subscribe, model.getSnapshot);
  const agent = state.agents.find((a) => a.id === state.selected);
  const inAgent = state.view === 'agent' && agent;

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-4">
      <header className="flex flex-col gap-3">
        <div className="flex flex-wrap items-center gap-2">
          {inAgent && (
            <Button variant="secondary" size="sm" aria-label="Back to overview" onClick={() => model.backToOverview()}>
              <ArrowLeft size={16} aria-hidden="true" />
              Team Overview
            </Button>
          )}
        </div>
        <div>
          <h1 className="text-2xl font-bold">{inAgent ? displayName(agent) : 'Agent Performance Report'}</h1>
          <p className="text-sm text-fg-muted">
            {inAgent
              ? 'Individual agent performance · ticket breakdown · SLA tracking.'
              : 'Team-wide performance dashboard. Click any agent card to view detailed report.'}
          </p>
        </div>
        <DateRange from={state.from} to={state.to} now={new Date()} onChange={(f, t) => void model.setDates(f, t)} />
      </header>
      {state.error && <ListError message={state.error} />}
      {inAgent ? <AgentView key={agent.id} nick={nick} agent={agent} state={state} model={model} /> : <Overview state={state} model={model} />}
    </div>
  );
}

// ── the overview ────────────────────────────────────────────────────────────

function Overview({ state, model }: { state: AgentReportState; model: AgentReportModel }) {
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<Sort>({ key: 'assigned', first: true });
  const [page, setPage] = useState(1);
  const { agents, rows, statuses, loading } = state;
  const sum = totals(rows.values());
  const columns = extraStatuses([...rows.values()], statuses);
  const found = sortAgents(searchAgents(agents, search), rows, sort, statuses);
  const pages = Math.max(1, Math.ceil(found.length / AGENTS_PER_PAGE));
  const current = Math.min(page, pages);
  const shown = found.slice((current - 1) * AGENTS_PER_PAGE, current * AGENTS_PER_PAGE);
  const empty = agentRow([], statuses);
  const open = (id: string) => void model.openAgent(id);
  const sortBy = (key: SortKey) => {
    setSort((s) => (s.key === key ? { key, first: !s.first } : { key, first: true }));
    setPage(1);
  };
  const header = (key: SortKey, label: string, style?: CSSProperties) => (
    <Th key={key} style={style} aria-sort={sort.key === key ? (sort.first ? 'descending' : 'ascending') : undefined}>
      <button type="button" className="inline-flex items-center gap-1 uppercase" onClick={() => sortBy(key)}>
        {label}
        <span aria-hidden="true">{sort.key === key ? (sort.first ? '↓' : '↑') : '↕'}</span>
      </button>
    </Th>
  );

  return (
    <>
      {loading ? (
        <div role="status" aria-label="Loading team overview" className="grid grid-cols-2 gap-3 md:grid-cols-4 xl:grid-cols-7">
          {Array.from({ length: 7 }, (_, i) => (
            <div key={i} className="h-24 animate-pulse rounded-lg bg-slate-100 dark:bg-slate-800" />
          ))}
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-3 md:grid-cols-4 xl:grid-cols-7">
          <StatCard label="TOTAL AGENTS" value={agents.length} caption="In team" tone="text-slate-900 dark:text-slate-100" />
          <StatCard label="TOTAL ASSIGNED" value={sum.assigned} caption="All tickets" tone="text-violet-700 dark:text-violet-300" />
          <StatCard label="ACTIVE" value={sum.active} caption="Open & in-progress" tone="text-emerald-700 dark:text-emerald-400" />
          <StatCard label="PENDING" value={sum.pending} caption="Waiting action" tone="text-amber-700 dark:text-amber-400" />
          <StatCard label="RESOLVED" value={sum.resolved} caption="Completed" tone="text-indigo-700 dark:text-indigo-300" />
          <StatCard label="CLOSED" value={sum.closed} caption="Finalized" tone="text-slate-700 dark:text-slate-300" />
          {sum.slaBreached > 0 && <StatCard label="SLA BREACHED" value={sum.slaBreached} caption="Needs attention" tone="text-red-700 dark:text-red-400" />}
        </div>
      )}

      <section className="rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
        <div className="mb-3 flex flex-wrap items-center gap-2">
          <div className="min-w-56 flex-1">
            <ClearableSearch
              label="Search agents"
              placeholder="Search agents by name, email, team…"
              value={search}
              onChange={(v) => {
                setSearch(v);
                setPage(1);
              }}
            />
          </div>
          <span className="text-sm text-fg-muted">{found.length === 1 ? '1 agent' : `${found.length} agents`}</span>
          <Button disabled={loading} onClick={() => void model.reload()}>
            <RefreshCw size={16} aria-hidden="true" className={cx(loading && 'animate-spin')} />
            {loading ? 'Loading…' : 'Refresh'}
          </Button>
        </div>
        {shown.length === 0 ? (
          <p className="py-6 text-center text-sm text-fg-muted">{search.trim() ? `No agents found for “${search.trim()}”.` : 'No agents found.'}</p>
        ) : (
          <Table aria-label="Agents">
            <thead>
              <tr>
                {header('agent', 'Agent')}
                {header('assigned', 'Assigned')}
                {header('pending', 'Pending')}
                {columns.map((name) => header(`status:${name}`, name, { borderTop: `3px solid ${statusColor(name, statuses)}` }))}
                {header('sla', 'SLA Breach')}
                {header('rate', 'Resolve %')}
                <Th>Action</Th>
              </tr>
            </thead>
            <tbody>
              {shown.map((a) => {
                const row = rows.get(a.id) ?? empty;
                const name = displayName(a);
                const countLink = (n: number, title: string, color?: string) =>
                  n === 0 ? (
                    '—'
                  ) : (
                    <button
                      type="button"
                      title={title}
                      aria-label={title}
                      className="font-semibold underline-offset-2 hover:underline"
                      style={color ? { color } : undefined}
                      onClick={() => open(a.id)}
                    >
                      {n}
                    </button>
                  );
                return (
                  <tr key={a.id}>
                    <Td>
                      <span className="flex items-center gap-2">
                        <Initial agent={a} />
                        <span className="min-w-0">
                          <span className="block font-medium">{name}</span>
                          {a.email && <span className="block truncate text-xs text-fg-muted">{a.email}</span>}
                          {(a.team || a.department) && <span className="block truncate text-xs text-fg-muted">{a.team || a.department}</span>}
                        </span>
                      </span>
                    </Td>
                    <Td className="font-semibold">{row.assigned}</Td>
                    <Td>{countLink(row.pending, `View ${row.pending} pending tickets for ${name}`)}</Td>
                    {columns.map((s) => (
                      <Td key={s}>
                        {countLink(
                          row.statusCounts[s] ?? 0,
                          `View ${row.statusCounts[s] ?? 0} ${s} tickets for ${name}`,
                          readableColor(statusColor(s, statuses)),
                        )}
                      </Td>
                    ))}
                    <Td className={cx(row.slaBreached > 0 && 'font-semibold text-red-700 dark:text-red-400')}>{row.slaBreached || '—'}</Td>
                    <Td>
                      <Bar
                        value={row.resolutionRate}
                        tone={row.resolutionRate >= 70 ? 'bg-emerald-500' : row.resolutionRate >= 40 ? 'bg-orange-500' : 'bg-red-500'}
                        label={`${row.resolutionRate}%`}
                      />
                    </Td>
                    <Td>
                      <Button size="sm" variant="secondary" className="whitespace-nowrap" aria-label={`View ${name}`} onClick={() => open(a.id)}>
                        View →
                      </Button>
                    </Td>
                  </tr>
                );
              })}
            </tbody>
          </Table>
        )}
        {pages > 1 && (
          <nav aria-label="Agent pages" className="mt-3 flex flex-wrap items-center justify-between gap-2">
            <Button size="sm" disabled={current === 1} onClick={() => setPage(current - 1)}>
              ← Prev
            </Button>
            <span className="text-sm text-fg-muted">
              Page {current} of {pages} · {found.length} agents
            </span>
            <Button size="sm" disabled={current === pages} onClick={() => setPage(current + 1)}>
              Next →
            </Button>
          </nav>
        )}
      </section>

      {agents.length > 1 && !loading && (
        <div className="grid gap-3 md:grid-cols-3">
          <Leaders title="Top Resolvers" entries={leaderboard(agents, rows, 'resolved')} unit="resolved" onOpen={open} />
          <Leaders title="Most Loaded" entries={leaderboard(agents, rows, 'active')} unit="active" onOpen={open} />
          {sum.slaBreached > 0 && <Leaders title="SLA Risk" entries={leaderboard(agents, rows, 'slaBreached')} unit="breached" onOpen={open} />}
        </div>
      )}
    </>
  );
}

function ClearableSearch({ label, placeholder, value, onChange }: { label: string; placeholder: string; value: string; onChange: (v: string) => void }) {
  return (
    <div className="flex items-center gap-1">
      <SearchInput
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        wrapperClassName="relative min-w-0 flex-1"
      />
      {value && (
        <Button size="sm" variant="ghost" aria-label="Clear search" onClick={() => onChange('')}>
          <X size={14} aria-hidden="true" />
        </Button>
      )}
    </div>
  );
}

/** A status colour dark enough to read as text on the light and dark surfaces. */
function readableColor(color: string): string | undefined {
  return color ? `color-mix(in srgb, ${color} 70%, currentColor)` : undefined;
}

function Initial({ agent }: { agent: Pick<AgentProfile, 'name' | 'username'> }) {
  return (
    <span
      aria-hidden="true"
      className="flex size-8 shrink-0 items-center justify-center rounded-full bg-violet-100 text-sm font-semibold text-violet-800 dark:bg-violet-900/50 dark:text-violet-200"
    >
      {initialOf(agent)}
    </span>
  );
}

function Bar({ value, tone, label }: { value: number; tone: string; label: string }) {
  return (
    <span className="flex min-w-28 items-center gap-2">
      <span className="h-2 flex-1 overflow-hidden rounded-full bg-slate-100 dark:bg-slate-800" aria-hidden="true">
        <span className={cx('block h-full rounded-full', tone)} style={{ width: `${Math.min(100, value)}%` }} />
      </span>
      <span className="whitespace-nowrap text-xs font-semibold">{label}</span>
    </span>
  );
}

function Leaders({
  title,
  entries,
  unit,
  onOpen,
}: {
  title: string;
  entries: { agent: AgentProfile; value: number }[];
  unit: string;
  onOpen: (id: string) => void;
}) {
  return (
    <section className="rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900" aria-label={title}>
      <h2 className="mb-2 font-semibold">{title}</h2>
      <ol className="flex flex-col gap-1">
        {entries.map((e, i) => (
          <li key={e.agent.id}>
            <button
              type="button"
              className="flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-slate-50 dark:hover:bg-slate-800"
              onClick={() => onOpen(e.agent.id)}
            >
              <span className="w-5 text-fg-muted">{i + 1}</span>
              <Initial agent={e.agent} />
              <span className="min-w-0 flex-1 truncate">{displayName(e.agent)}</span>
              <span className="whitespace-nowrap text-xs">
                {e.value} {unit}
              </span>
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}

// ── the agent view ──────────────────────────────────────────────────────────

function Panel({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <section className="rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900" aria-label={title}>
      <h2 className="font-semibold">{title}</h2>
      {hint && <p className="text-xs text-fg-muted">{hint}</p>}
      <div className="mt-3">{children}</div>
    </section>
  );
}

function Figure({ label, value, tone }: { label: string; value: ReactNode; tone?: string }) {
  return (
    <div>
      <p className="text-xs text-fg-muted">{label}</p>
      <p className={cx('text-lg font-semibold', tone)}>{value}</p>
    </div>
  );
}

function AgentView({ nick, agent, state, model }: { nick: string; agent: AgentProfile; state: AgentReportState; model: AgentReportModel }) {
  const navigate = useNavigate();
  const location = useLocation();
  const [filter, setFilterState] = useState<Omit<TicketFilter, 'priority'>>({ status: '', search: '' });
  const [page, setPage] = useState(1);
  const { statuses, tickets, loading } = state;
  const row = agentRow(tickets, statuses);
  const mix = statusMix(row);
  const setFilter = (patch: Partial<TicketFilter>) => {
    if (patch.priority !== undefined) model.setPriority(patch.priority);
    setFilterState((f) => ({ status: patch.status ?? f.status, search: patch.search ?? f.search }));
    setPage(1);
  };
  const toggleStatus = (s: string) => setFilter({ status: filter.status === s ? '' : s });
  const list = filterAgentTickets(tickets, statuses, { ...filter, priority: state.priority });
  const pages = Math.max(1, Math.ceil(list.length / TICKETS_PER_PAGE));
  const current = Math.min(page, pages);
  const shown = list.slice((current - 1) * TICKETS_PER_PAGE, current * TICKETS_PER_PAGE);
  const sla = slaPerformance(tickets);
  const resolution = resolutionTimes(tickets);
  const response = responseTimes(tickets);
  const ages = aging(tickets, statuses, state.loading ? 0 : Date.parse(new Date().toISOString()));
  const agedTotal = Object.values(ages).reduce((a, b) => a + b, 0);
  const statusNames = [...new Set(tickets.map((t) => statusName(t, statuses)))].sort((a, b) => a.localeCompare(b));
  const filterName = filter.status === PENDING_FILTER ? 'Pending (not closed)' : filter.status;

  const openTicket = (t: AgentTicket) => {
    const q = new URLSearchParams({
      title: titleOf(t),
      number: t.ticket_number,
      status: statusName(t, statuses),
      from: `/${nick}/reports/agents?${location.search.replace(/^\?/, '')}`,
    });
    navigate(`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?${q.toString()}`);
  };
  const exportCsv = async () => {
    try {
      const outcome = await saveFile(new Blob([agentCsv(list, statuses)], { type: 'text/csv' }), csvFileName(agent.name, new Date()), CSV_FILE);
      if (outcome !== 'cancelled') showToast(`Exported ${list.length} ${list.length === 1 ? 'ticket' : 'tickets'}`, 'success');
    } catch (error) {
      showToast(error instanceof Error && error.message ? error.message : 'Export failed', 'error');
    }
  };

  const profile = [
    agent.email && `✉ ${agent.email}`,
    agent.phone && `📞 ${agent.phone}`,
    agent.team && `👥 ${agent.team}`,
    agent.department && `🏢 ${agent.department}`,
    agent.employee_id && `🪪 ${agent.employee_id}`,
    agent.joining_date && `📅 Joined ${tableDate(agent.joining_date)}`,
  ].filter(Boolean) as string[];

  return (
    <>
      <section
        className="flex flex-wrap items-start gap-4 rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900"
        aria-label="Agent profile"
      >
        <span
          aria-hidden="true"
          className="flex size-14 items-center justify-center rounded-full bg-violet-100 text-2xl font-bold text-violet-800 dark:bg-violet-900/50 dark:text-violet-200"
        >
          {initialOf(agent)}
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-lg font-semibold">{displayName(agent)}</span>
            {agentBadges(row).map((b) => (
              <Badge key={b} tone={b === 'SLA Risk' || b === 'Overloaded' ? 'danger' : 'success'}>
                {b}
              </Badge>
            ))}
          </div>
          {agent.designation && <p className="text-sm text-fg-muted">{agent.designation}</p>}
          <ul className="mt-1 flex flex-wrap gap-x-4 gap-y-1 text-sm text-slate-700 dark:text-slate-300">
            {profile.map((p) => (
              <li key={p} className="min-w-0 [overflow-wrap:anywhere]">
                {p}
              </li>
            ))}
          </ul>
        </div>
        <Badge tone="accent">{WORKLOAD_LABELS[workloadOf(row.active)]}</Badge>
      </section>

      {loading ? (
        <div role="status" aria-label="Loading agent tickets" className="h-24 animate-pulse rounded-lg bg-slate-100 dark:bg-slate-800" />
      ) : (
        <>
          <div className="grid grid-cols-2 gap-3 md:grid-cols-4 xl:grid-cols-6">
            <StatCard label="TOTAL ASSIGNED" value={row.assigned} caption="All tickets" tone="text-violet-700 dark:text-violet-300" />
            <StatCard
              label="PENDING"
              value={row.pending}
              caption="Not closed"
              tone="text-amber-700 dark:text-amber-400"
              pressed={filter.status === PENDING_FILTER}
              onClick={() => toggleStatus(PENDING_FILTER)}
            />
            {mix.map(([name, n]) => (
              <StatCard
                key={name}
                label={name.toUpperCase()}
                value={n}
                caption={`${percentOf(n, row.assigned)}% of total`}
                tone="text-slate-900 dark:text-slate-100"
                pressed={filter.status === name}
                onClick={() => toggleStatus(name)}
              />
            ))}
            {row.slaBreached > 0 && <StatCard label="SLA BREACHED" value={row.slaBreached} caption="Needs attention" tone="text-red-700 dark:text-red-400" />}
          </div>

          <div className="grid gap-3 lg:grid-cols-2">
            <Panel title="Status Distribution" hint="Visual breakdown with progress bars · Click to filter table.">
              <ul className="flex flex-col gap-1">
                {mix.map(([name, n]) => (
                  <li key={name}>
                    <button
                      type="button"
                      aria-pressed={filter.status === name}
                      onClick={() => toggleStatus(name)}
                      className={cx(
                        'flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-slate-50 dark:hover:bg-slate-800',
                        filter.status === name && 'bg-violet-50 dark:bg-violet-900/30',
                      )}
                    >
                      <span aria-hidden="true" className="size-2.5 shrink-0 rounded-full" style={{ background: statusColor(name, statuses) }} />
                      <span className="w-32 truncate">{name}</span>
                      <span className="w-8 text-right font-semibold">{n}</span>
                      <span className="h-2 flex-1 overflow-hidden rounded-full bg-slate-100 dark:bg-slate-800" aria-hidden="true">
                        <span
                          className="block h-full rounded-full"
                          style={{ width: `${percentOf(n, row.assigned)}%`, background: statusColor(name, statuses) }}
                        />
                      </span>
                      <span className="w-10 text-right text-xs">{percentOf(n, row.assigned)}%</span>
                    </button>
                  </li>
                ))}
              </ul>
            </Panel>
            <Panel title="Priority Breakdown">
              <ul className="flex flex-col gap-1 text-sm">
                {priorityBreakdown(tickets).map(([label, n]) => (
                  <li key={label} className="flex justify-between">
                    <span>{label}</span>
                    <span>
                      {n} · {percentOf(n, row.assigned)}%
                    </span>
                  </li>
                ))}
              </ul>
            </Panel>
            {sla.total > 0 && (
              <Panel title="SLA Performance">
                <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
                  <Figure label="Total SLA" value={sla.total} />
                  <Figure label="Within SLA" value={sla.within} />
                  <Figure label="Breached" value={sla.breached} tone="text-red-700 dark:text-red-400" />
                  <Figure
                    label="Success Rate"
                    value={`${sla.rate}%`}
                    tone={
                      sla.rate >= 80
                        ? 'text-emerald-700 dark:text-emerald-400'
                        : sla.rate >= 60
                          ? 'text-orange-700 dark:text-orange-400'
                          : 'text-red-700 dark:text-red-400'
                    }
                  />
                </div>
              </Panel>
            )}
            {resolution && (
              <Panel title="Resolution Performance" hint="Calculated from resolved_at timestamps.">
                <div className="grid grid-cols-2 gap-3 sm:grid-cols-5">
                  <Figure label="Total Resolved" value={resolution.count} />
                  <Figure label="Avg Resolution" value={durationText(resolution.avg)} />
                  <Figure label="Fastest" value={durationText(resolution.min)} />
                  <Figure label="Slowest" value={durationText(resolution.max)} />
                  <Figure
                    label="Resolution Rate"
                    value={`${percentOf(resolution.count, row.assigned)}%`}
                    tone={percentOf(resolution.count, row.assigned) >= 70 ? 'text-emerald-700 dark:text-emerald-400' : 'text-orange-700 dark:text-orange-400'}
                  />
                </div>
              </Panel>
            )}
            {response && (
              <Panel title="Response Performance">
                <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
                  <Figure label="Avg Response" value={durationText(response.avg)} />
                  <Figure label="Fastest" value={durationText(response.min)} />
                  <Figure label="Slowest" value={durationText(response.max)} />
                  <Figure label="Measured" value={response.count} />
                </div>
              </Panel>
            )}
            <Panel title="Ticket Aging" hint="Unresolved tickets only.">
              <ul className="flex flex-col gap-1 text-sm">
                {AGING_BUCKETS.map((b) => (
                  <li key={b} className="flex items-center gap-2">
                    <span className="w-20">{b}</span>
                    <span className="w-8 text-right font-semibold">{ages[b]}</span>
                    <span className="h-2 flex-1 overflow-hidden rounded-full bg-slate-100 dark:bg-slate-800" aria-hidden="true">
                      <span
                        className="block h-full rounded-full bg-violet-500"
                        style={{ width: `${agedTotal ? Math.round((ages[b] / agedTotal) * 100) : 0}%` }}
                      />
                    </span>
                  </li>
                ))}
              </ul>
            </Panel>
          </div>
        </>
      )}

      <section className="rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900" aria-label="Ticket Details">
        <div className="mb-3 flex flex-wrap items-center gap-2">
          <h2 className="font-semibold">Ticket Details</h2>
          {filterName && <Badge tone="accent">{filterName}</Badge>}
          <span className="text-sm text-fg-muted">{list.length === 1 ? '1 ticket shown' : `${list.length} tickets shown`}</span>
        </div>
        <div className="mb-3 flex flex-wrap items-center gap-2">
          <div className="min-w-48 flex-1">
            <ClearableSearch label="Search tickets" placeholder="Search tickets…" value={filter.search} onChange={(v) => setFilter({ search: v })} />
          </div>
          <select
            aria-label="Status filter"
            className="h-10 rounded-md border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
            value={filter.status}
            onChange={(e) => setFilter({ status: e.target.value })}
          >
            <option value="">All Statuses</option>
            <option value={PENDING_FILTER}>Pending (not closed)</option>
            {statusNames.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
          <select
            aria-label="Priority filter"
            className="h-10 rounded-md border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
            value={state.priority}
            onChange={(e) => setFilter({ priority: e.target.value })}
          >
            <option value="">All Priorities</option>
            {['Low', 'Medium', 'High', 'Urgent'].map((p, i) => (
              <option key={p} value={String(i)}>
                {p}
              </option>
            ))}
          </select>
          {(filter.status || state.priority) && (
            <Button size="sm" variant="ghost" onClick={() => setFilter({ status: '', priority: '' })}>
              <X size={14} aria-hidden="true" />
              Clear
            </Button>
          )}
          <Button size="sm" onClick={() => void exportCsv()}>
            <Download size={14} aria-hidden="true" />
            Export CSV
          </Button>
        </div>
        {shown.length === 0 ? (
          <p className="py-6 text-center text-sm text-fg-muted">
            {filterName
              ? `No tickets found with status “${filterName}”.`
              : filter.search.trim()
                ? `No tickets found matching “${filter.search.trim()}”.`
                : 'No tickets found.'}
          </p>
        ) : (
          <Table aria-label="Agent tickets">
            <thead>
              <tr>
                {['Ticket #', 'Title', 'Customer', 'Priority', 'Status', 'SLA', 'Created', 'Last Activity', 'Resolved'].map((h) => (
                  <Th key={h}>{h}</Th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((t) => {
                const name = statusName(t, statuses);
                return (
                  <tr
                    key={t.id}
                    tabIndex={0}
                    aria-label={`Open ticket ${t.ticket_number || titleOf(t)}`}
                    className="cursor-pointer hover:bg-slate-50 focus-visible:outline-2 focus-visible:outline-violet-500 dark:hover:bg-slate-800/60"
                    onClick={() => openTicket(t)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') openTicket(t);
                    }}
                  >
                    <Td className="whitespace-nowrap font-medium">{t.ticket_number ? `#${t.ticket_number}` : '—'}</Td>
                    <Td className="min-w-48">{titleOf(t)}</Td>
                    <Td>{t.contact_name || t.customer_name || '—'}</Td>
                    <Td>{priorityLabel(t.priority)}</Td>
                    <Td>
                      <span
                        className="whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium"
                        style={{ background: `color-mix(in srgb, ${statusColor(name, statuses)} 18%, transparent)` }}
                      >
                        {name}
                      </span>
                    </Td>
                    <Td className={cx(slaText(t) === 'Breached' && 'font-semibold text-red-700 dark:text-red-400')}>{slaText(t)}</Td>
                    <Td className="whitespace-nowrap">{tableDate(t.created_at)}</Td>
                    <Td className="whitespace-nowrap">{tableDate(t.last_message_at)}</Td>
                    <Td className="whitespace-nowrap">{tableDate(t.resolved_at)}</Td>
                  </tr>
                );
              })}
            </tbody>
          </Table>
        )}
        {pages > 1 && (
          <nav aria-label="Agent ticket pages" className="mt-3 flex flex-wrap items-center justify-between gap-2">
            <Button size="sm" disabled={current === 1} onClick={() => setPage(current - 1)}>
              ← Prev
            </Button>
            <span className="text-sm text-fg-muted">
              Page {current} of {pages}
            </span>
            <Button size="sm" disabled={current === pages} onClick={() => setPage(current + 1)}>
              Next →
            </Button>
          </nav>
        )}
      </section>
    </>
  );
}
