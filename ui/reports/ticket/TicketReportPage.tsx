import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router';
import AlertTriangle from 'lucide-react/icons/triangle-exclamation-point';
import Download from 'lucide-react/icons/download';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import RotateCcw from 'lucide-react/icons/rotate-ccw';
import X from 'lucide-react/icons/x';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { SearchInput } from '../../kit/SearchInput';
import { Spinner } from '../../kit/Spinner';
import { PermissionGate } from '../../shell/PermissionGate';
import { showToast } from '../../shell/notifications/centre';
import { agents as agentsService } from '../../team/agents/agentsService';
import { customFields } from '../../custom-fields/customFieldsService';
import { readDefinitions } from '../../custom-fields/customField';
import { tickets as ticketsService } from '../../tickets/ticketsService';
import { dispatchMarkAsRead, onTicketHubMessage } from '../../tickets/hub/hub';
import { ReportLoader } from './loader';
import {
  addressQuery,
  dateLabel,
  DEFAULT_FILTERS,
  exportFileName,
  fieldName,
  filtersFromQuery,
  groups,
  pageCount,
  PAGE_SIZE,
  readAgents,
  groupFields,
  resolveField,
  serverQuery,
  summary,
  TAB_TITLES,
  tabLists,
  type GroupField,
  type ReportAgent,
  type ReportFilters,
  type ReportTicket,
  type Tab,
} from './model';
import { AgentPicker, Card, DateRange, FieldSelect, GroupChart, Pager, StatCard, TicketCard } from './parts';
import { saveFile } from './save';
import { buildSheet, workbookBlob } from './sheet';

export const SCROLL_KEY = 'ticket_report_scroll';
export const PAGE_KEY = 'ticket_report_page';
const REFRESH_TYPES = new Set(['NEW_TICKET', 'TICKET_UPDATED', 'TICKET_STATUS', 'TICKET_ASSIGNED', 'TICKET_DELETED', 'NEW_MESSAGE', 'SLA_BREACH']);

export function Component() {
  return (
    <PermissionGate page="reports">
      <TicketReport />
    </PermissionGate>
  );
}

function errorLine(what: string, error: unknown) {
  console.error(`${what}:`, error);
}

function useLookups(nick: string) {
  const [agents, setAgents] = useState<{ nick: string; list: ReportAgent[] } | null>(null);
  const [fields, setFields] = useState<GroupField[]>([]);
  useEffect(() => {
    const controller = new AbortController();
    const { signal } = controller;
    agentsService
      .list(nick, { page: 1, limit: 100 }, { signal })
      .then((a) => {
        if (signal.aborted) return;
        if (!a.success) errorLine('loadAgents', a.body.message);
        setAgents({ nick, list: a.success ? readAgents((a.body.data as { items?: unknown } | undefined)?.items) : [] });
      })
      .catch((e: unknown) => {
        if (signal.aborted) return;
        errorLine('loadAgents', e);
        setAgents({ nick, list: [] });
      });
    customFields
      .active(nick, 'ticket', { signal })
      .then((f) => {
        if (signal.aborted) return;
        if (!f.success) errorLine('loadCustomFields', f.body.message);
        setFields(f.success ? groupFields(readDefinitions(f.body)) : []);
      })
      .catch((e: unknown) => {
        if (signal.aborted) return;
        errorLine('loadCustomFields', e);
        setFields([]);
      });
    return () => controller.abort();
  }, [nick]);
  return { agents: agents?.nick === nick ? agents.list : [], agentsLoading: agents?.nick !== nick, fields };
}

function readStored(key: string): number | null {
  try {
    const v = sessionStorage.getItem(key);
    if (v === null) return null;
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  } catch {
    return null;
  }
}

function forget(...keys: string[]) {
  try {
    for (const k of keys) sessionStorage.removeItem(k);
  } catch {
    // storage unavailable: nothing to forget
  }
}

function TicketReport() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const location = useLocation();
  const [filters, setFilters] = useState<ReportFilters>(() => filtersFromQuery(new URLSearchParams(location.search)));
  const [stored] = useState(() => ({ page: readStored(PAGE_KEY), scroll: readStored(SCROLL_KEY) }));
  const restoring = useRef<{ page: number | null; scroll: number | null }>(stored);
  const [page, setPage] = useState(stored.page ?? 1);
  const [reloads, setReloads] = useState(0);
  const [exporting, setExporting] = useState(false);
  const { agents, agentsLoading, fields } = useLookups(nick);

  const loader = useMemo(() => new ReportLoader((options, signal) => ticketsService.report(nick, options, { signal })), [nick]);
  useEffect(() => () => loader.dispose(), [loader]);
  const state = useSyncExternalStore(loader.subscribe, loader.getSnapshot);

  // A restored page is taken once; the stored scroll waits for the reloaded list.
  useEffect(() => {
    forget(PAGE_KEY);
    if (restoring.current.scroll === null) {
      const t = setTimeout(() => (restoring.current.page = null), 100);
      return () => clearTimeout(t);
    }
    return undefined;
  }, []);
  useEffect(() => {
    if (state.loads === 0 || restoring.current.scroll === null) return;
    const y = restoring.current.scroll;
    forget(SCROLL_KEY);
    restoring.current = { page: null, scroll: null };
    requestAnimationFrame(() => window.scrollTo(0, y));
  }, [state.loads]);

  const { agent, priority, from, to } = filters;
  useEffect(() => {
    void loader.load((p) => serverQuery({ agent, priority, from, to }, p));
  }, [loader, agent, priority, from, to, filters.status, reloads]);

  useEffect(
    () =>
      onTicketHubMessage((m) => {
        if (m.type === 'MARK_AS_READ') {
          const id = m.data.ticket_id;
          if (typeof id === 'string') loader.markRead(id);
        } else if (REFRESH_TYPES.has(m.type)) loader.scheduleRefresh();
      }),
    [loader],
  );

  // The page's own address follows the filters, without a new history entry.
  const address = addressQuery(filters).toString();
  useEffect(() => {
    const current = new URLSearchParams(location.search).toString();
    if (current !== address) navigate({ search: address ? `?${address}` : '' }, { replace: true, preventScrollReset: true });
  }, [address, location.search, navigate]);

  const update = useCallback((patch: Partial<ReportFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    if (restoring.current.page === null) setPage(1);
  }, []);

  const typeField = resolveField(fields, filters.typeField, 'type');
  const productField = resolveField(fields, filters.productField, 'product');
  const grouping = { type: typeField, product: productField };
  const lists = useMemo(() => tabLists(state.tickets, filters, { type: typeField, product: productField }), [state.tickets, filters, typeField, productField]);
  const typeGroups = useMemo(() => groups(state.tickets, filters, typeField, 'type'), [state.tickets, filters, typeField]);
  const productGroups = useMemo(() => groups(state.tickets, filters, productField, 'product'), [state.tickets, filters, productField]);
  const list = lists[filters.tab];
  const counts = summary(lists.filtered);
  const pages = pageCount(list.length);
  const current = Math.min(page, pages);
  const shown = list.slice((current - 1) * PAGE_SIZE, current * PAGE_SIZE);
  const agentName = (() => {
    if (filters.agent === 'all') return 'All agents';
    if (filters.agent === 'unassigned') return 'Unassigned';
    const a = agents.find((x) => x.id === filters.agent);
    return a?.name || a?.username || 'Selected agent';
  })();
  const dates = dateLabel(filters.from, filters.to);

  const open = (t: ReportTicket) => {
    try {
      sessionStorage.setItem(SCROLL_KEY, String(window.scrollY));
      sessionStorage.setItem(PAGE_KEY, String(current));
    } catch {
      // without storage the report simply opens on page 1 again
    }
    if (t.unread_count > 0) {
      ticketsService.markAsRead(nick, t.id).catch(() => undefined);
      dispatchMarkAsRead(t.id);
    }
    const back = new URLSearchParams(location.search);
    if (filters.search.trim()) back.set('ticketSearch', filters.search.trim());
    else back.delete('ticketSearch');
    const q = new URLSearchParams({
      title: t.title ?? '',
      number: t.ticket_number ?? '',
      status: t.ticket_status_name || 'Open',
      from: `/${nick}/reports/ticket?${back.toString()}`,
    });
    navigate(`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?${q.toString()}`);
  };

  const reset = () => {
    forget(SCROLL_KEY, PAGE_KEY);
    restoring.current = { page: null, scroll: null };
    setFilters(DEFAULT_FILTERS);
    setPage(1);
  };

  const exportList = async () => {
    setExporting(true);
    try {
      const blob = await workbookBlob(buildSheet(list, filters.tab));
      const outcome = await saveFile(blob, exportFileName(filters.tab, nick, new Date()));
      if (outcome !== 'cancelled') showToast(`Exported ${list.length} ${list.length === 1 ? 'ticket' : 'tickets'}`, 'success');
    } catch (error) {
      showToast(error instanceof Error && error.message ? error.message : 'Export failed', 'error');
    } finally {
      setExporting(false);
    }
  };

  const setTab = (tab: Tab) => update({ tab });
  const tabs: [Tab, string][] = [
    ['all', 'All tickets'],
    ['sla_breached', 'SLA Breached'],
    ['unassigned', 'Unassigned'],
  ];

  let description: ReactNode;
  if (filters.typeFilter !== null || filters.productFilter !== null) {
    description = (
      <>
        Filtered by{filters.typeFilter !== null && ` Type: “${filters.typeFilter}”`}
        {filters.productFilter !== null && ` Product: “${filters.productFilter}”`} —{' '}
        <button type="button" className="text-violet-700 underline dark:text-violet-300" onClick={() => update({ typeFilter: null, productFilter: null })}>
          clear
        </button>
      </>
    );
  } else if (filters.search.trim()) description = `Search results for “${filters.search.trim()}” — ${list.length} found`;
  else if (filters.tab === 'sla_breached') description = 'SLA breached pending tickets — response or resolution time exceeded.';
  else if (filters.tab === 'unassigned') description = 'Open tickets with no agent assigned.';
  else description = `Full filtered list — ${agentName}, ${dates}.`;

  const unassignedCount = lists.unassigned.length;
  const selectClass = 'h-10 rounded-md border border-slate-300 bg-white px-2 dark:border-slate-600 dark:bg-slate-800';

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-4 p-4">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <span className="rounded-full bg-violet-100 px-3 py-1 text-xs font-semibold text-violet-800 dark:bg-violet-900/40 dark:text-violet-200">
            Custom Ticket Analytics
          </span>
          <h1 className="mt-2 text-2xl font-semibold">Ticket Report</h1>
          <p className="text-sm text-fg-muted">Agent-wise filter, SLA breach tracking, and unassigned ticket monitoring — all in one view.</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button onClick={reset} disabled={state.loading}>
            <RotateCcw size={16} aria-hidden="true" />
            Reset Filters
          </Button>
          <Button variant="primary" onClick={() => void exportList()} disabled={state.loading || list.length === 0 || exporting}>
            <Download size={16} aria-hidden="true" />
            Export {TAB_TITLES[filters.tab]} to Excel
          </Button>
          <Button onClick={() => setReloads((n) => n + 1)} disabled={state.loading}>
            <RefreshCw size={16} aria-hidden="true" className={state.loading ? 'animate-spin' : undefined} />
            {state.loading ? 'Refreshing…' : 'Refresh'}
          </Button>
        </div>
      </header>

      <div className="grid gap-4 lg:grid-cols-3">
        <Card title="Filters" description="Control which tickets appear in the report." className="lg:col-span-2">
          <div className="grid gap-3 sm:grid-cols-3">
            <div className="flex flex-col gap-1 text-sm">
              <span className="font-medium">Agent</span>
              <AgentPicker
                agents={agents}
                loading={agentsLoading}
                value={filters.agent}
                onChange={(v) => update({ agent: v, ...(v === 'unassigned' ? { tab: 'unassigned' as Tab } : {}) })}
              />
            </div>
            <label className="flex flex-col gap-1 text-sm">
              <span className="font-medium">Status</span>
              <select
                className={selectClass}
                value={filters.status}
                onChange={(e) => {
                  const status = e.target.value as ReportFilters['status'];
                  update({ status, ...(status === 'sla_breached' ? { tab: 'sla_breached' as Tab } : {}) });
                }}
              >
                <option value="all">All Statuses</option>
                <option value="open">Open</option>
                <option value="pending">Pending</option>
                <option value="closed">Closed</option>
                <option value="sla_breached">SLA Breached (Pending)</option>
              </select>
            </label>
            <label className="flex flex-col gap-1 text-sm">
              <span className="font-medium">Priority</span>
              <select className={selectClass} value={filters.priority} onChange={(e) => update({ priority: e.target.value as ReportFilters['priority'] })}>
                <option value="all">All Priorities</option>
                <option value="0">Low</option>
                <option value="1">Medium</option>
                <option value="2">High</option>
                <option value="3">Urgent</option>
              </select>
            </label>
          </div>
          <div className="mt-3">
            <DateRange from={filters.from} to={filters.to} now={new Date()} onChange={(f, t) => update({ from: f, to: t })} />
          </div>
        </Card>
        <Card title="Custom Grouping" description="Choose which custom fields drive the breakdown charts.">
          <div className="flex flex-col gap-3">
            <FieldSelect
              label="Type field"
              kind="type"
              fields={fields}
              value={filters.typeField}
              onChange={(v) => update({ typeField: v, typeFilter: null })}
            />
            <FieldSelect
              label="Product field"
              kind="product"
              fields={fields}
              value={filters.productField}
              onChange={(v) => update({ productField: v, productFilter: null })}
            />
          </div>
        </Card>
      </div>

      {state.error && (
        <div
          role="alert"
          className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-800 dark:border-red-800 dark:bg-red-950/40 dark:text-red-200"
        >
          {state.error}
        </div>
      )}

      <div className="grid grid-cols-2 gap-3 md:grid-cols-5">
        <StatCard label="Total Tickets" value={counts.total} caption={dates} tone="text-slate-900 dark:text-slate-100" />
        <StatCard label="Attended" value={counts.attended} caption="Assigned to an agent" tone="text-sky-700 dark:text-sky-300" />
        <StatCard label="Closed" value={counts.closed} caption="Completed tickets" tone="text-green-700 dark:text-green-300" />
        <StatCard label="Pending" value={counts.pending} caption="Active or waiting" tone="text-amber-700 dark:text-amber-300" />
        <StatCard
          label="SLA Breached"
          value={lists.sla_breached.length}
          caption={filters.tab === 'sla_breached' ? 'Showing breached' : 'Pending only · Click to filter'}
          tone="text-red-700 dark:text-red-300"
          pressed={filters.tab === 'sla_breached'}
          onClick={() => setTab(filters.tab === 'sla_breached' ? 'all' : 'sla_breached')}
        />
      </div>

      {unassignedCount > 0 && filters.agent !== 'unassigned' && (
        <button
          type="button"
          aria-pressed={filters.tab === 'unassigned'}
          onClick={() => setTab(filters.tab === 'unassigned' ? 'all' : 'unassigned')}
          className="flex items-center gap-3 rounded-lg border border-orange-300 bg-orange-50 p-3 text-left focus-visible:outline-2 focus-visible:outline-violet-500 dark:border-orange-800 dark:bg-orange-950/30"
        >
          <AlertTriangle className="shrink-0 text-orange-600 dark:text-orange-400" aria-hidden="true" />
          <span className="min-w-0 flex-1">
            <span className="block font-semibold text-orange-900 dark:text-orange-200">
              {unassignedCount} {unassignedCount === 1 ? 'unassigned ticket need attention' : 'unassigned tickets need attention'}
            </span>
            <span className="block text-sm text-orange-800 dark:text-orange-300">These tickets have no agent assigned and are still open.</span>
          </span>
          <Badge tone="warning">{filters.tab === 'unassigned' ? 'Viewing now' : 'Click to view'}</Badge>
        </button>
      )}

      <div className="grid gap-4 md:grid-cols-2">
        <GroupChart
          title="Count by Type"
          kind="type"
          field={typeField}
          fieldLabel={typeField ? fieldName(typeField) : 'auto-detected field'}
          groups={typeGroups}
          filter={filters.typeFilter}
          onPick={(v) => update({ typeFilter: v, tab: 'all' })}
        />
        <GroupChart
          title="Count by Product"
          kind="product"
          field={productField}
          fieldLabel={productField ? fieldName(productField) : 'auto-detected field'}
          groups={productGroups}
          filter={filters.productFilter}
          onPick={(v) => update({ productFilter: v, tab: 'all' })}
        />
      </div>

      <Card
        title={
          <span className="flex flex-wrap items-center gap-2">
            Tickets
            {state.loadingMore && <Badge tone="info">Loading more…</Badge>}
            {lists.sla_breached.length > 0 && <Badge tone="danger">{lists.sla_breached.length} SLA</Badge>}
            {unassignedCount > 0 && <Badge tone="warning">{unassignedCount} Unassigned</Badge>}
            <Badge>{list.length} total</Badge>
          </span>
        }
        description={description}
      >
        <div className="flex items-center gap-2">
          <SearchInput
            aria-label="Search tickets"
            placeholder="Search tickets by title, number, contact…"
            value={filters.search}
            onChange={(e) => update({ search: e.target.value })}
          />
          {filters.search && (
            <Button size="icon" variant="ghost" aria-label="Clear search" onClick={() => update({ search: '' })}>
              <X size={16} aria-hidden="true" />
            </Button>
          )}
        </div>
        <div role="tablist" aria-label="Ticket lists" className="mt-3 flex flex-wrap gap-1 border-b border-slate-200 dark:border-slate-800">
          {tabs.map(([key, label]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={filters.tab === key}
              onClick={() => setTab(key)}
              className={cx(
                '-mb-px border-b-2 px-3 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-violet-500',
                filters.tab === key
                  ? 'border-violet-600 text-violet-700 dark:border-violet-400 dark:text-violet-300'
                  : 'border-transparent text-slate-600 hover:text-slate-900 dark:text-slate-400 dark:hover:text-slate-100',
              )}
            >
              {label} ({lists[key].length})
            </button>
          ))}
        </div>
        <div className="mt-3" role="tabpanel">
          {state.loading ? (
            <div className="flex items-center justify-center gap-2 p-8 text-sm text-fg-muted">
              <Spinner label="Loading ticket report…" />
              Loading ticket report…
            </div>
          ) : list.length === 0 ? (
            <EmptyList tab={filters.tab} search={filters.search.trim()} onClear={() => update({ search: '' })} />
          ) : (
            <>
              <ul className="flex flex-col gap-2" aria-label="Tickets">
                {shown.map((t) => (
                  <TicketCard key={t.id} ticket={t} typeField={grouping.type} productField={grouping.product} onOpen={() => open(t)} />
                ))}
              </ul>
              {pages > 1 && <Pager page={current} count={pages} total={list.length} onPage={setPage} />}
            </>
          )}
        </div>
      </Card>
    </div>
  );
}

function EmptyList({ tab, search, onClear }: { tab: Tab; search: string; onClear: () => void }) {
  const box = (icon: string, text: string, action?: ReactNode) => (
    <div className="flex flex-col items-center gap-2 p-8 text-center text-sm text-fg-muted">
      <span aria-hidden="true" className="text-2xl">
        {icon}
      </span>
      <p>{text}</p>
      {action}
    </div>
  );
  if (search && tab !== 'unassigned')
    return box(
      '🔍',
      `No tickets found for “${search}”`,
      <Button size="sm" onClick={onClear}>
        Clear search
      </Button>,
    );
  if (tab === 'sla_breached') return box('✓', 'No pending SLA breaches in the current filter scope.');
  if (tab === 'unassigned') return box('✓', 'All tickets are assigned to an agent.');
  return <p className="p-8 text-center text-sm text-fg-muted">No tickets found for the selected filters.</p>;
}
