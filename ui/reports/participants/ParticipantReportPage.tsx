import { useEffect, useState, type ReactNode } from 'react';
import { useParams } from 'react-router';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { Input } from '../../kit/Input';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { Table, Td, Th } from '../../kit/Table';
import { PermissionGate } from '../../shell/PermissionGate';
import { Card, StatCard } from '../ticket/parts';
import { PickedChip, SearchPicker, type Choice } from '../SearchPicker';
import {
  agentShare,
  applyPreset,
  badgeOf,
  candidates,
  countOf,
  customLine,
  filterHistory,
  filterRows,
  joinedText,
  lastReadText,
  PAGE_SIZE,
  pageButtons,
  participantText,
  presetActive,
  PRESETS,
  reportQuery,
  searchCandidates,
  statusText,
  typeLabel,
  type ParticipantReportRecord,
  type Picked,
  type PresetKey,
  type QueryState,
  type Range,
  type StatusChoice,
  type Tab,
  type TypeChoice,
} from './model';
import { participantReport } from './participantService';

export const FETCH_FAILED = 'Failed to fetch data';

export function Component() {
  return (
    <PermissionGate page="reports">
      <ParticipantReport />
    </PermissionGate>
  );
}

const TABS: { key: Tab; label: string }[] = [
  { key: 'tickets', label: 'Ticket-wise' },
  { key: 'users', label: 'Per Participant' },
  { key: 'breakdown', label: 'Breakdown' },
];
const STATUS_LABELS: Record<StatusChoice, string> = { all: 'All', open: 'Open', pending: 'Pending', closed: 'Closed' };
const DEFAULT_QUERY: QueryState = { range: '30d', from: '', to: '', type: 'all', page: 1 };

interface Loaded {
  /** Which request this answers; the page is loading while it differs from the current one. */
  key: string;
  record: ParticipantReportRecord | null;
  error: string;
  /** When the answer came, for the "Last Read" ages. */
  at: number;
}

function useReport(nick: string, query: QueryState, reloads: number) {
  const [loaded, setLoaded] = useState<Loaded>({ key: '', record: null, error: '', at: 0 });
  const search = reportQuery(query).toString();
  const key = `${nick}?${search}#${reloads}`;
  useEffect(() => {
    const controller = new AbortController();
    participantReport
      .get(nick, new URLSearchParams(search), { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) throw new Error(`HTTP ${answer.status}`);
        setLoaded({ key, record: answer.value, error: '', at: Date.now() });
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted) return;
        // The last record stays shown under the message.
        setLoaded((l) => ({ ...l, key, error: e instanceof Error && e.message ? e.message : FETCH_FAILED }));
      });
    return () => controller.abort();
  }, [nick, search, key]);
  const loading = loaded.key !== key;
  return { record: loaded.record, loading, error: loading ? '' : loaded.error, at: loaded.at };
}

function ParticipantReport() {
  const nick = useParams().organization_nickname ?? '';
  // `query` is what was asked of the server; typed dates wait in `draft` for "Apply".
  const [query, setQuery] = useState<QueryState>(DEFAULT_QUERY);
  const [draft, setDraft] = useState({ from: '', to: '' });
  const [reloads, setReloads] = useState(0);
  const [who, setWho] = useState<Picked | null>(null);
  const [status, setStatus] = useState<StatusChoice>('all');
  const [tab, setTab] = useState<Tab>('tickets');
  const { record, loading, error, at } = useReport(nick, query, reloads);

  const ask = (patch: Partial<QueryState>) => {
    setQuery((q) => ({ ...q, page: 1, ...patch }));
    setReloads((n) => n + 1);
  };
  const preset = (key: PresetKey) => {
    const p = applyPreset(key, new Date());
    setDraft({ from: p.from, to: p.to });
    ask(p);
  };
  const reset = () => {
    setWho(null);
    setStatus('all');
    setDraft({ from: '', to: '' });
    ask({ ...DEFAULT_QUERY });
  };

  const people = candidates(record?.user_history ?? []);
  const rows = filterRows(record?.ticket_rows ?? [], who, status);
  const history = filterHistory(record?.user_history ?? [], who, status);
  const dateState = { range: query.range, from: draft.from, to: draft.to };

  return (
    <div className="mx-auto flex max-w-7xl flex-col gap-4">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Participant Report</h1>
          <p className="text-sm text-fg-muted">Full participant activity across tickets</p>
        </div>
        <Button disabled={loading} onClick={() => setReloads((n) => n + 1)}>
          <RefreshCw size={16} aria-hidden="true" className={cx(loading && 'animate-spin')} />
          {loading ? 'Loading…' : 'Refresh'}
        </Button>
      </header>

      {record && (
        <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
          <StatCard label="Total" value={record.total} caption="Participations" tone="text-slate-900 dark:text-slate-100" />
          <StatCard label="Active (Period)" value={record.active} caption="Wrote or read" tone="text-emerald-700 dark:text-emerald-400" />
          <StatCard label="Agents" value={record.agent_count} caption="Distinct agents" tone="text-violet-700 dark:text-violet-300" />
          <StatCard label="Requesters" value={record.requester_count} caption="Distinct requesters" tone="text-sky-700 dark:text-sky-300" />
        </div>
      )}

      <Card>
        <div className="grid gap-3 md:grid-cols-[2fr_1fr_1fr_auto] md:items-end">
          <Field label="Participant">
            <ParticipantPicker people={people} loading={loading} value={who} onChange={setWho} />
          </Field>
          <Field label="Type" htmlFor="participant-type">
            <select
              id="participant-type"
              className="h-10 w-full rounded-md border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
              value={query.type}
              onChange={(e) => ask({ type: e.target.value as TypeChoice })}
            >
              <option value="all">All Types</option>
              <option value="2">Agents</option>
              <option value="0">Requesters</option>
            </select>
          </Field>
          <Field label="Status" htmlFor="participant-status">
            <select
              id="participant-status"
              className="h-10 w-full rounded-md border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
              value={status}
              onChange={(e) => setStatus(e.target.value as StatusChoice)}
            >
              <option value="all">All Statuses</option>
              <option value="open">Open</option>
              <option value="pending">Pending</option>
              <option value="closed">Closed</option>
            </select>
          </Field>
          <Button variant="secondary" onClick={reset}>
            Reset
          </Button>
        </div>
        <div className="mt-4 flex flex-col gap-2">
          <p className="text-sm font-medium">Date Range</p>
          <div className="flex flex-wrap gap-1" role="group" aria-label="Date presets">
            {PRESETS.map((p) => (
              <Button
                key={p.key}
                size="sm"
                variant={presetActive(p.key, dateState) ? 'primary' : 'secondary'}
                aria-pressed={presetActive(p.key, dateState)}
                onClick={() => preset(p.key)}
              >
                {p.label}
              </Button>
            ))}
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <div className="w-44">
              <Input
                type="date"
                aria-label="From date"
                value={draft.from}
                max={draft.to || undefined}
                onChange={(e) => setDraft((d) => ({ ...d, from: e.target.value }))}
              />
            </div>
            <span className="text-sm text-fg-muted">to</span>
            <div className="w-44">
              <Input
                type="date"
                aria-label="To date"
                value={draft.to}
                min={draft.from || undefined}
                onChange={(e) => setDraft((d) => ({ ...d, to: e.target.value }))}
              />
            </div>
            {draft.from && draft.to && (
              <Button size="sm" onClick={() => ask({ from: draft.from, to: draft.to, range: '' as Range })}>
                Apply
              </Button>
            )}
            {(draft.from || draft.to) && (
              <Button
                size="sm"
                variant="ghost"
                onClick={() => {
                  setDraft({ from: '', to: '' });
                  ask({ range: '30d', from: '', to: '' });
                }}
              >
                Clear dates
              </Button>
            )}
          </div>
          {(draft.from || draft.to) && <p className="text-sm text-fg-muted">{customLine(draft.from, draft.to)}</p>}
        </div>
      </Card>

      {error && <ListError message={error} />}

      <Card>
        <div role="tablist" aria-label="Report views" className="mb-3 flex flex-wrap gap-1 border-b border-slate-200 dark:border-slate-800">
          {TABS.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              id={`participants-tab-${t.key}`}
              aria-selected={tab === t.key}
              aria-controls="participants-panel"
              onClick={() => setTab(t.key)}
              onKeyDown={(e) => {
                if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
                const i = TABS.findIndex((x) => x.key === t.key);
                const next = TABS[(i + (e.key === 'ArrowRight' ? 1 : TABS.length - 1)) % TABS.length];
                setTab(next.key);
                document.getElementById(`participants-tab-${next.key}`)?.focus();
              }}
              tabIndex={tab === t.key ? 0 : -1}
              className={cx(
                '-mb-px border-b-2 px-3 py-2 text-sm font-medium',
                tab === t.key ? 'border-violet-600 text-violet-800 dark:border-violet-400 dark:text-violet-200' : 'border-transparent text-fg-muted',
              )}
            >
              {t.label}
            </button>
          ))}
        </div>
        <div id="participants-panel" role="tabpanel" aria-labelledby={`participants-tab-${tab}`}>
          {loading ? (
            <LoadingRows label="Loading participants" rows={6} />
          ) : tab === 'tickets' ? (
            <TicketRows record={record} rows={rows} page={query.page} now={at} onPage={(page) => ask({ page })} />
          ) : tab === 'users' ? (
            <PerParticipant all={record?.user_history ?? []} shown={history} status={status} onStatus={setStatus} />
          ) : (
            <Breakdown record={record} />
          )}
        </div>
      </Card>
    </div>
  );
}

function Field({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex min-w-0 flex-col gap-1">
      {htmlFor ? (
        <label htmlFor={htmlFor} className="text-sm font-medium">
          {label}
        </label>
      ) : (
        <span className="text-sm font-medium">{label}</span>
      )}
      {children}
    </div>
  );
}

function ParticipantPicker({
  people,
  loading,
  value,
  onChange,
}: {
  people: Picked[];
  loading: boolean;
  value: Picked | null;
  onChange: (p: Picked | null) => void;
}) {
  if (value) {
    return (
      <PickedChip
        badge={badgeOf(value.name, value.type)}
        name={value.name || value.email}
        email={value.name && value.email ? value.email : undefined}
        clearLabel="Clear participant"
        onClear={() => onChange(null)}
      />
    );
  }
  const toChoice = (p: Picked): Choice => ({
    value: `${p.type}:${p.user_id}`,
    badge: badgeOf(p.name, p.type),
    label: p.name || '(No name)',
    email: p.email || undefined,
    note: typeLabel(p.type),
  });
  const choicesFor = (text: string) => {
    const s = text.trim();
    const found = searchCandidates(people, s);
    if (s) return { choices: found.map(toChoice), empty: found.length ? '' : `No participants found for “${s}”` };
    if (people.length === 0) return { choices: [], empty: 'Load data first to see suggestions' };
    return { choices: [{ value: '', badge: 'ALL', label: 'All participants' }, ...found.map(toChoice)], empty: '' };
  };
  return (
    <SearchPicker
      label="Participant"
      listLabel="Participants"
      placeholder={loading ? 'Loading…' : 'Search name or email…'}
      choicesFor={choicesFor}
      onPick={(c) => onChange(people.find((p) => `${p.type}:${p.user_id}` === c.value) ?? null)}
    />
  );
}

function TicketRows({
  record,
  rows,
  page,
  now,
  onPage,
}: {
  record: ParticipantReportRecord | null;
  rows: ParticipantReportRecord['ticket_rows'];
  page: number;
  now: number;
  onPage: (page: number) => void;
}) {
  if (rows.length === 0) return <p className="py-6 text-center text-sm text-fg-muted">No participants found for this period.</p>;
  const pages = record?.total_pages ?? 1;
  const total = record?.ticket_total ?? rows.length;
  return (
    <>
      <Table>
        <thead>
          <tr>
            {['Ticket', 'Status', 'Participant', 'Email', 'Type', 'Joined', 'Last Read'].map((h) => (
              <Th key={h}>{h}</Th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={`${r.ticket_number}-${r.type}-${r.user_id}-${i}`}>
              <Td>
                <span className="block font-medium">{r.ticket_number}</span>
                <span className="block text-xs text-fg-muted">{r.ticket_title || '—'}</span>
              </Td>
              <Td>{statusText(r)}</Td>
              <Td>{participantText(r)}</Td>
              <Td className="break-all">{r.user_email || '—'}</Td>
              <Td>{r.type_name}</Td>
              <Td className="whitespace-nowrap">{joinedText(r.joined_at)}</Td>
              <Td className={cx('whitespace-nowrap', r.last_read_at && 'text-emerald-700 dark:text-emerald-400')}>{lastReadText(r.last_read_at, now)}</Td>
            </tr>
          ))}
        </tbody>
      </Table>
      {pages > 1 && (
        <nav aria-label="Participant pages" className="mt-3 flex flex-wrap items-center justify-between gap-2">
          <p className="text-sm text-fg-muted">
            Showing {(page - 1) * PAGE_SIZE + 1}–{Math.min(total, page * PAGE_SIZE)} of {total}
          </p>
          <div className="flex flex-wrap gap-1">
            <Button size="sm" disabled={page === 1} onClick={() => onPage(page - 1)}>
              Previous
            </Button>
            {pageButtons(pages).map((n) => (
              <Button key={n} size="sm" variant={n === page ? 'primary' : 'secondary'} aria-current={n === page ? 'page' : undefined} onClick={() => onPage(n)}>
                {n}
              </Button>
            ))}
            <Button size="sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
              Next
            </Button>
          </div>
        </nav>
      )}
    </>
  );
}

function PerParticipant({
  all,
  shown,
  status,
  onStatus,
}: {
  all: ParticipantReportRecord['user_history'];
  shown: ParticipantReportRecord['user_history'];
  status: StatusChoice;
  onStatus: (s: StatusChoice) => void;
}) {
  const sum = (s: Exclude<StatusChoice, 'all'>) => all.reduce((n, h) => n + countOf(h, s), 0);
  const dash = (n: number) => (n === 0 ? '—' : n);
  return (
    <>
      <div role="group" aria-label="Participant status" className="mb-3 flex flex-wrap gap-1">
        {(Object.keys(STATUS_LABELS) as StatusChoice[]).map((s) => (
          <Button key={s} size="sm" variant={status === s ? 'primary' : 'secondary'} aria-pressed={status === s} onClick={() => onStatus(s)}>
            {s === 'all' ? STATUS_LABELS[s] : `${STATUS_LABELS[s]} (${sum(s)})`}
          </Button>
        ))}
      </div>
      {shown.length === 0 ? (
        <p className="py-6 text-center text-sm text-fg-muted">No participants found for the selected filters.</p>
      ) : (
        <>
          <Table>
            <thead>
              <tr>
                {['#', 'Participant', 'Email', 'Type', 'Open', 'Pending', 'Closed', 'Total'].map((h) => (
                  <Th key={h}>{h}</Th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((h, i) => (
                <tr key={`${h.type}-${h.user_id}`}>
                  <Td>{i + 1}</Td>
                  <Td>
                    <span className="flex items-center gap-2">
                      <span className="w-8 shrink-0 rounded-full bg-slate-100 text-center text-xs font-semibold dark:bg-slate-800">
                        {badgeOf(h.user_name, h.type)}
                      </span>
                      {h.user_name || 'Unknown'}
                    </span>
                  </Td>
                  <Td className="break-all">{h.user_email || '—'}</Td>
                  <Td>{h.type_name}</Td>
                  <Td>{dash(h.open_count)}</Td>
                  <Td>{dash(h.pending_count)}</Td>
                  <Td>{dash(h.closed_count)}</Td>
                  <Td className="font-semibold">{h.ticket_count}</Td>
                </tr>
              ))}
            </tbody>
          </Table>
          {status !== 'all' && (
            <p className="mt-2 text-sm text-fg-muted">
              Showing {shown.length} of {all.length} participants with {STATUS_LABELS[status]}
            </p>
          )}
        </>
      )}
    </>
  );
}

function Breakdown({ record }: { record: ParticipantReportRecord | null }) {
  const lines = record?.breakdown ?? [];
  if (lines.length === 0) return <p className="py-6 text-center text-sm text-fg-muted">No breakdown data.</p>;
  return (
    <Table>
      <thead>
        <tr>
          {['Ticket', 'Agents', 'Requesters', 'Total', 'Distribution'].map((h) => (
            <Th key={h}>{h}</Th>
          ))}
        </tr>
      </thead>
      <tbody>
        {lines.map((b) => {
          const pct = agentShare(b);
          return (
            <tr key={b.ticket_number}>
              <Td>
                <span className="block font-medium">{b.ticket_number}</span>
                <span className="block text-xs text-fg-muted">{b.ticket_title || '—'}</span>
              </Td>
              <Td>{b.agent_count}</Td>
              <Td>{b.requester_count}</Td>
              <Td className="font-semibold">{b.total_count}</Td>
              <Td className="min-w-40">
                <span className="flex items-center gap-2">
                  <span className="h-2 flex-1 overflow-hidden rounded-full bg-sky-100 dark:bg-sky-950" aria-hidden="true">
                    <span className="block h-full rounded-full bg-violet-600" style={{ width: `${pct}%` }} />
                  </span>
                  <span className="whitespace-nowrap text-xs">{pct}% agent</span>
                </span>
              </Td>
            </tr>
          );
        })}
      </tbody>
    </Table>
  );
}
