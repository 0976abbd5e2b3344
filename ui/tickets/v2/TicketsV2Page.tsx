import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import ChevronLeft from 'lucide-react/icons/chevron-left';
import ChevronRight from 'lucide-react/icons/chevron-right';
import Inbox from 'lucide-react/icons/inbox';
import MoreHorizontal from 'lucide-react/icons/ellipsis';
import PanelLeftClose from 'lucide-react/icons/panel-left-close';
import PanelLeftOpen from 'lucide-react/icons/panel-left-open';
import Pin from 'lucide-react/icons/pin';
import Search from 'lucide-react/icons/search';
import SlidersHorizontal from 'lucide-react/icons/sliders-horizontal';
import Star from 'lucide-react/icons/star';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { LazyMenu, MenuItem, MenuSeparator } from '../../kit/Menu';
import { cx } from '../../kit/cx';
import { keyLabel, listActions, registerActions, type AppAction } from '../../shell/actions/registry';
import { accessTokenClaims, claimsUserId, getUser } from '../../session';
import { ticketTitle, PRIORITY_LABELS, type Ticket } from '../ticket';
import { useLookups } from '../list/lookups';
import { AdvancedFilterDialog } from '../list/AdvancedFilterDialog';
import { EditTicketDialog } from '../list/EditTicketDialog';
import { SplitHandle } from '../list/SplitHandle';
import { TicketsV2Controller, type V2State } from './controller';
import {
  SNOOZE_CHOICES,
  V2_FILTERS,
  customerText,
  distinct,
  fullPagePath,
  groupRows,
  normalizeRow,
  paletteRows,
  relativeTime,
  shownRows,
  type Grouping,
  type V2FilterKey,
} from './model';
import { COMMANDS, listenForKeys, registryEntries, type CommandId } from './actions';
import { TicketPane } from './TicketPane';
import { BulkBar } from './BulkBar';
import { Avatar, PriorityBadge, SlaChipV2, StatusBadge } from './pieces';
import { MAX_LIST_WIDTH, MIN_LIST_WIDTH, VIEWS, type View } from './state';

// The board is its own chunk: it loads when the board is first shown.
const BoardView = lazy(() => import('./board/BoardView').then((m) => ({ default: m.BoardView })));

export const HOVER_PREVIEW_MS = 500;
const LIST_BOUNDS = { min: MIN_LIST_WIDTH, max: MAX_LIST_WIDTH };

const VIEW_LABELS: Record<View, string> = { list: 'List', compact: 'Compact', split: 'Split', kanban: 'Board', activity: 'Activity' };
const VIEW_COMMANDS: Record<View, CommandId> = { list: 'viewList', compact: 'viewCompact', split: 'viewSplit', kanban: 'viewKanban', activity: 'viewActivity' };
const GROUP_LABELS: Record<Grouping, string> = { none: 'No grouping', priority: 'Group by priority', status: 'Group by status' };
const GROUP_ORDER: Grouping[] = ['none', 'priority', 'status'];

function currentUserId(): string {
  const stored = getUser()?.id;
  if (stored !== undefined && stored !== null && String(stored) !== '') return String(stored);
  return claimsUserId(accessTokenClaims()) ?? '';
}

const rowSelector = (id: string) => `[data-row-id="${CSS.escape(id)}"]`;

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  return <Screen key={nick} nick={nick} />;
}

function Screen({ nick }: { nick: string }) {
  const [ctl] = useState(() => new TicketsV2Controller(nick));
  useEffect(() => {
    ctl.start();
    return () => ctl.stop();
  }, [ctl]);
  const s = useSyncExternalStore(ctl.subscribe, ctl.get, ctl.get);
  return <Workspace ctl={ctl} s={s} nick={nick} />;
}

interface Preview {
  ticket: Ticket;
  top: number;
  left: number;
}

function Workspace({ ctl, s, nick }: { ctl: TicketsV2Controller; s: V2State; nick: string }) {
  const navigate = useNavigate();
  const lookups = useLookups(nick);
  const [userId] = useState(currentUserId);
  const [editing, setEditing] = useState<string | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [actionOpen, setActionOpen] = useState(false);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [focusId, setFocusId] = useState<string | null>(null);
  const hoverTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLElement>(null);
  // After a row leaves the view the focus goes to the one now at its place.
  const refocusAt = useRef<number | null>(null);

  const shown = useMemo(() => shownRows(s.rows, s.snoozed, s.quick, s.now), [s.rows, s.snoozed, s.quick, s.now]);
  const groups = useMemo(() => groupRows(shown, s.group), [shown, s.group]);
  const ordered = useMemo(() => groups.flatMap((g) => g.rows), [groups]);
  // A new function whenever what it hides changes, so the board groups its cards again.
  const hidden = useMemo(() => (t: Ticket) => shownRows([t], s.snoozed, s.quick, s.now).length === 0, [s.snoozed, s.quick, s.now]);
  const current = V2_FILTERS.find((f) => f.key === s.filter)!;
  const listPath = `/${encodeURIComponent(nick)}/tickets-v2?filter=${s.filter}&page=${s.page}`;
  const statusNames = useMemo(() => distinct(s.rows, (t) => t.ticket_status_name), [s.rows]);
  const agentNames = useMemo(() => distinct(s.rows, (t) => t.assigned_agent_name), [s.rows]);

  const focusRow = useCallback((id: string | undefined) => {
    if (!id) return;
    document.querySelector<HTMLElement>(rowSelector(id))?.focus();
  }, []);

  useLayoutEffect(() => {
    if (refocusAt.current === null) return;
    const i = refocusAt.current;
    refocusAt.current = null;
    const next = ordered[Math.min(i, ordered.length - 1)];
    if (next) focusRow(next.id);
    else searchRef.current?.focus();
  }, [ordered, focusRow]);

  // The focus is never left on nothing after an action: when the element holding it went away
  // (a view change, a closed tab, a row that left), it goes to the row last used, else the first
  // row or card, else the view switch.
  const lastRow = useRef<string | null>(null);
  // Only after the user has done something here: entering the screen leaves the focus alone.
  const acted = useRef(false);
  useEffect(() => {
    lastRow.current = focusId;
  }, [focusId]);
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const now = document.activeElement;
      if (!acted.current || (now && now !== document.body)) return;
      if (document.querySelector('[role="dialog"], [role="menu"]')) return;
      const back = lastRow.current ? document.querySelector<HTMLElement>(rowSelector(lastRow.current)) : null;
      (
        back ??
        document.querySelector<HTMLElement>('[data-row-id], [data-card-id]') ??
        document.querySelector<HTMLElement>('[role="group"][aria-label="View"] [aria-pressed="true"]')
      )?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [s.view, s.active, s.tabs.length, ordered, s.boardKey]);

  /** The ticket a command acts on: the focused row, else the one in the pane. */
  const target = useCallback((): Ticket | null => {
    const el = document.activeElement instanceof HTMLElement ? document.activeElement.closest<HTMLElement>('[data-row-id], [data-card-id]') : null;
    const pane = s.paneTicket;
    // Inside the pane its own ticket is meant, elsewhere the row used last.
    const inPane = document.activeElement instanceof HTMLElement && document.activeElement.closest('[data-pane]') !== null;
    const id = el?.dataset.rowId ?? el?.dataset.cardId ?? (inPane ? pane?.id : undefined) ?? focusId ?? pane?.id;
    if (!id) return null;
    // A board card may be beyond the loaded page: its id is enough to act on.
    return s.rows.find((r) => r.id === id) ?? (pane && pane.id === id ? pane : el?.dataset.cardId ? normalizeRow({ id }) : null);
  }, [focusId, s.rows, s.paneTicket]);

  const openFull = useCallback(
    (t: Ticket) => {
      void navigate(fullPagePath(nick, t, listPath));
    },
    [navigate, nick, listPath],
  );

  const openTicket = useCallback(
    (t: Ticket) => {
      ctl.open(t);
    },
    [ctl],
  );

  const snooze = useCallback(
    (t: Ticket, minutes: number) => {
      const i = ordered.findIndex((r) => r.id === t.id);
      if (i >= 0) refocusAt.current = i;
      ctl.snooze(t.id, minutes);
    },
    [ctl, ordered],
  );

  const move = useCallback(
    (step: 1 | -1) => {
      if (ordered.length === 0) return;
      const el = document.activeElement instanceof HTMLElement ? document.activeElement.closest<HTMLElement>('[data-row-id]') : null;
      const i = el ? ordered.findIndex((r) => r.id === el.dataset.rowId) : -1;
      const next = i < 0 ? (step === 1 ? 0 : ordered.length - 1) : Math.min(ordered.length - 1, Math.max(0, i + step));
      focusRow(ordered[next].id);
    },
    [ordered, focusRow],
  );

  const closeActive = useCallback(() => {
    ctl.closeActiveTab();
    // The focus stays on the screen: on the new active tab, else the list.
    requestAnimationFrame(() => {
      const tab = document.querySelector<HTMLElement>('[role="tab"][aria-selected="true"][data-tab-id]');
      if (tab) tab.focus();
      else if (ordered[0]) focusRow(ordered[0].id);
      else searchRef.current?.focus();
    });
  }, [ctl, ordered, focusRow]);

  const run = useCallback(
    (id: CommandId): boolean => {
      const t = target();
      switch (id) {
        case 'palette':
          setPaletteOpen((o) => !o);
          return true;
        case 'escape': {
          const any = paletteOpen || preview !== null || addOpen || s.selecting;
          setPaletteOpen(false);
          setPreview(null);
          setAddOpen(false);
          if (s.selecting) ctl.clearSelection();
          return any;
        }
        case 'next':
          move(1);
          return true;
        case 'prev':
          move(-1);
          return true;
        case 'open':
          if (!t) return false;
          openTicket(t);
          return true;
        case 'openFull':
          if (!t) return false;
          openFull(t);
          return true;
        case 'openBackground':
          if (!t) return false;
          ctl.open(t, true);
          return true;
        case 'edit':
          if (!t) return false;
          setEditing(t.id);
          return true;
        case 'closeTab':
          if (!s.active) return false;
          closeActive();
          return true;
        case 'closeUnpinned':
          ctl.closeUnpinned();
          return true;
        case 'pin':
          if (!s.active) return false;
          ctl.togglePin(s.active);
          return true;
        case 'star':
          if (!s.active) return false;
          ctl.toggleStar(s.active);
          return true;
        case 'select':
          if (!t) return false;
          ctl.toggleSelected(t.id);
          return true;
        case 'bulk':
          if (s.selecting) ctl.clearSelection();
          else ctl.startSelecting();
          return true;
        case 'selectAll':
          ctl.selectAll();
          return true;
        case 'bulkAction':
          if (s.selected.length === 0) return false;
          setActionOpen(true);
          return true;
        case 'snooze30':
        case 'snooze60':
        case 'snoozeTomorrow':
          if (!t) return false;
          snooze(t, id === 'snooze30' ? 30 : id === 'snooze60' ? 60 : 1440);
          return true;
        case 'search':
          searchRef.current?.focus();
          return true;
        case 'viewList':
        case 'viewCompact':
        case 'viewSplit':
        case 'viewKanban':
        case 'viewActivity':
          ctl.setView(VIEWS.find((v) => VIEW_COMMANDS[v] === id)!);
          return true;
        case 'group':
          ctl.setGroup(GROUP_ORDER[(GROUP_ORDER.indexOf(s.group) + 1) % GROUP_ORDER.length]);
          return true;
        case 'advanced':
          ctl.setAdvancedOpen(true);
          return true;
        case 'clearFilters':
          if (!ctl.advancedActive) return false;
          ctl.clearConditions();
          return true;
        case 'sidebar':
          ctl.toggleSidebar();
          return true;
        case 'nextPage':
          ctl.next();
          return true;
        case 'prevPage':
          ctl.prev();
          return true;
        default:
          return false;
      }
    },
    [target, paletteOpen, preview, addOpen, s.selecting, s.active, s.selected.length, s.group, ctl, move, openTicket, openFull, closeActive, snooze],
  );

  const runRef = useRef(run);
  useEffect(() => {
    runRef.current = run;
  }, [run]);

  // The screen's keys; its commands in the registry say so, and the application's dispatcher leaves them alone.
  useEffect(
    () =>
      listenForKeys((id) => {
        acted.current = true;
        return runRef.current(id);
      }),
    [],
  );

  // While the screen is shown its commands are in the application's registry, run on this screen.
  useEffect(() => registerActions(registryEntries((id) => void runRef.current(id))), []);

  const hover = (t: Ticket, el: HTMLElement) => {
    clearTimeout(hoverTimer.current);
    hoverTimer.current = setTimeout(() => {
      const r = el.getBoundingClientRect();
      setPreview({ ticket: t, top: Math.min(window.innerHeight - 140, r.top), left: Math.min(window.innerWidth - 280, r.right + 8) });
    }, HOVER_PREVIEW_MS);
  };
  const unhover = () => {
    clearTimeout(hoverTimer.current);
    setPreview(null);
  };
  useEffect(() => () => clearTimeout(hoverTimer.current), []);

  const rowActions: RowActions = {
    open: openTicket,
    openBackground: (t) => ctl.open(t, true),
    openFull,
    edit: (t) => setEditing(t.id),
    snooze,
    select: (t) => ctl.toggleSelected(t.id),
    focus: setFocusId,
    hover,
    unhover,
  };

  const rowProps = {
    s,
    actions: rowActions,
  };

  const showPane = s.view === 'split';
  const tabOpen = (id: string) => s.tabs.some((t) => t.id === id) && s.active !== id;

  let body: ReactNode;
  if (s.view === 'kanban') {
    body = (
      <div data-board className="min-h-0 flex-1 overflow-auto">
        <Suspense
          fallback={
            <p role="status" className="p-4 text-sm text-fg-muted">
              Loading…
            </p>
          }
        >
          <BoardView
            filterType={current.filterType}
            params={ctl.advancedParams()}
            reloadKey={s.boardKey}
            hidden={hidden}
            onOpen={(t) => openTicket(t)}
            onOpenFull={openFull}
            onEdit={(t) => setEditing(t.id)}
          />
        </Suspense>
      </div>
    );
  } else if (s.view === 'activity') {
    body = <Activity rows={shown.slice(0, 40)} loading={s.loading} actions={rowActions} tabOpen={tabOpen} />;
  } else {
    const list = (
      <section
        ref={listRef}
        aria-label="Tickets"
        className={cx('flex min-h-0 flex-col', showPane ? 'shrink-0' : 'min-w-0 flex-1')}
        style={showPane ? { width: s.listWidth, maxWidth: '50%' } : undefined}
      >
        <Rows groups={groups} compact={s.view === 'compact'} loading={s.loading} filter={s.filter} tabOpen={tabOpen} {...rowProps} />
        <Pager s={s} ctl={ctl} />
      </section>
    );
    // One tree whether the pane is shown or not, so the rows (and the focus on them) stay.
    body = (
      <div className="flex min-h-0 flex-1 gap-1">
        {list}
        {showPane ? (
          <SplitHandle
            width={s.listWidth}
            list={() => listRef.current}
            onChange={(w) => ctl.setListWidth(w)}
            onCommit={(w) => ctl.setListWidth(w)}
            bounds={LIST_BOUNDS}
          />
        ) : null}
        {showPane ? (
          <TicketPane
            nick={nick}
            row={s.paneTicket}
            reloadKey={s.paneKey}
            userId={userId}
            onEdit={(t) => setEditing(t.id)}
            onOpenFull={openFull}
            onClose={closeActive}
            addOpen={addOpen}
            onAddOpenChange={setAddOpen}
          />
        ) : null}
      </div>
    );
  }

  return (
    <div
      className="flex h-full min-h-0 gap-3 p-3"
      onClickCapture={() => {
        acted.current = true;
      }}
    >
      <h1 className="sr-only">Tickets V2</h1>
      {!s.sidebarCollapsed ? (
        <nav aria-label="Ticket filters" className="hidden w-48 shrink-0 overflow-y-auto lg:block">
          <ul className="space-y-0.5">
            {V2_FILTERS.map((f) => {
              const n = s.counts[f.key as V2FilterKey];
              return (
                <li key={f.key}>
                  <button
                    type="button"
                    aria-current={f.key === s.filter ? 'true' : undefined}
                    onClick={() => ctl.chooseFilter(f.key as V2FilterKey)}
                    className={cx(
                      'flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm',
                      f.key === s.filter ? 'bg-accent-soft font-medium text-accent-soft-fg' : 'hover:bg-surface-muted',
                    )}
                  >
                    <Inbox size={14} aria-hidden="true" />
                    <span className="flex-1">{f.label}</span>
                    {n > 0 ? <span className="text-xs">{n}</span> : null}
                  </button>
                </li>
              );
            })}
          </ul>
        </nav>
      ) : null}
      <div className="flex min-h-0 min-w-0 flex-1 flex-col gap-2">
        <header className="flex flex-wrap items-center gap-2">
          <Button
            size="icon"
            variant="ghost"
            onClick={() => ctl.toggleSidebar()}
            aria-label={s.sidebarCollapsed ? 'Show filters' : 'Hide filters'}
            aria-keyshortcuts="["
            className="hidden lg:inline-flex"
          >
            {s.sidebarCollapsed ? <PanelLeftOpen size={16} /> : <PanelLeftClose size={16} />}
          </Button>
          {/* Narrow windows have no room for the side list: the filter is a choice here. */}
          <select
            aria-label="Filter"
            value={s.filter}
            onChange={(e) => ctl.chooseFilter(e.target.value as V2FilterKey)}
            className={cx('h-9 rounded-md border border-line-strong bg-surface px-2 text-sm', !s.sidebarCollapsed && 'lg:hidden')}
          >
            {V2_FILTERS.map((f) => (
              <option key={f.key} value={f.key}>
                {f.label}
                {s.counts[f.key as V2FilterKey] > 0 ? ` (${s.counts[f.key as V2FilterKey]})` : ''}
              </option>
            ))}
          </select>
          <div className="relative w-56 min-w-40">
            <Search size={14} aria-hidden="true" className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-fg-muted" />
            <Input
              ref={searchRef}
              aria-label={`Search ${current.label}`}
              aria-keyshortcuts="/"
              placeholder="Filter tickets..."
              value={s.searchText}
              onChange={(e) => ctl.setSearchText(e.target.value)}
              className="h-9 pl-8"
            />
          </div>
          <Button size="sm" onClick={() => ctl.setAdvancedOpen(true)} aria-keyshortcuts="F">
            <SlidersHorizontal size={14} aria-hidden="true" /> Advanced
          </Button>
          {ctl.advancedActive ? (
            <span className="inline-flex items-center gap-1 rounded-full bg-accent-soft px-2 py-0.5 text-xs font-medium text-accent-soft-fg">
              Filters active
              <button type="button" aria-label="Clear filters" aria-keyshortcuts="Shift+F" onClick={() => ctl.clearConditions()} className="rounded px-1">
                ×
              </button>
            </span>
          ) : null}
          <div role="group" aria-label="View" className="ml-auto flex rounded-md border border-line">
            {VIEWS.map((v) => (
              <button
                key={v}
                type="button"
                aria-pressed={s.view === v}
                aria-keyshortcuts={COMMANDS.find((c) => c.id === VIEW_COMMANDS[v])!.keys[0]}
                onClick={() => ctl.setView(v)}
                className={cx(
                  'px-2 py-1 text-sm first:rounded-l-md last:rounded-r-md',
                  s.view === v ? 'bg-accent-soft font-medium text-accent-soft-fg' : 'hover:bg-surface-muted',
                )}
              >
                {VIEW_LABELS[v]}
              </button>
            ))}
          </div>
        </header>
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <QuickSelect
            label="Priority"
            value={s.quick.priority}
            all="All priority"
            options={PRIORITY_LABELS.map((l, i) => [String(i), l])}
            onChange={(v) => ctl.setQuick({ priority: v })}
          />
          <QuickSelect
            label="Status"
            value={s.quick.status}
            all="All status"
            options={statusNames.map((n) => [n, n])}
            onChange={(v) => ctl.setQuick({ status: v })}
          />
          <QuickSelect
            label="Agent"
            value={s.quick.agent}
            all="All agents"
            options={agentNames.map((n) => [n, n])}
            onChange={(v) => ctl.setQuick({ agent: v })}
          />
          <label className="flex items-center gap-1">
            <span className="sr-only">Grouping</span>
            <select
              value={s.group}
              aria-keyshortcuts="G"
              onChange={(e) => ctl.setGroup(e.target.value as Grouping)}
              className="h-8 rounded-md border border-line-strong bg-surface px-2 text-sm"
            >
              {GROUP_ORDER.map((g) => (
                <option key={g} value={g}>
                  {GROUP_LABELS[g]}
                </option>
              ))}
            </select>
          </label>
          {!s.selecting ? (
            <Button size="sm" onClick={() => ctl.startSelecting()} aria-keyshortcuts="Shift+X">
              Bulk select
            </Button>
          ) : null}
          <span className="ml-auto text-xs text-fg-muted">
            <kbd className="font-sans">{keyLabel('Mod+K')}</kbd> quick search
          </span>
        </div>
        {s.selecting ? (
          <BulkBar
            nick={nick}
            userId={userId}
            selected={s.selected}
            rows={s.rows}
            statuses={lookups.statuses}
            menuOpen={actionOpen}
            onMenuOpenChange={setActionOpen}
            onAll={() => ctl.selectAll()}
            onClear={() => ctl.clearSelection()}
            onDone={(result) => {
              const failed = new Set(result.failed.map((f) => f.id));
              // What failed stays selected, to be tried again.
              for (const id of s.selected) if (!failed.has(id)) ctl.toggleSelected(id);
              ctl.changed();
            }}
          />
        ) : null}
        {s.tabs.length > 0 ? <Tabs ctl={ctl} s={s} /> : null}
        {body}
      </div>
      <AdvancedFilterDialog
        open={s.advancedOpen}
        onOpenChange={(o) => ctl.setAdvancedOpen(o)}
        conditions={s.conditions}
        lookups={lookups}
        onApply={(c) => ctl.applyConditions(c)}
        onClear={() => ctl.clearConditions()}
        title="Advanced Filters"
        description="Filter by SLA, status, custom fields, and more."
        withAssignee={false}
      />
      <EditTicketDialog nick={nick} ticketId={editing} onClose={() => setEditing(null)} onSaved={() => ctl.changed()} />
      <Palette
        open={paletteOpen}
        onOpenChange={setPaletteOpen}
        rows={s.rows}
        onTicket={(t) => {
          setPaletteOpen(false);
          openTicket(t);
        }}
        onCommand={(a) => {
          setPaletteOpen(false);
          // After the palette has given the focus back, so the command acts where the user was.
          requestAnimationFrame(() => a.run?.());
        }}
      />
      {preview ? (
        <div
          role="tooltip"
          className="pointer-events-none fixed z-40 w-64 rounded-md border border-line bg-surface p-3 text-sm shadow-lg"
          style={{ top: preview.top, left: preview.left }}
        >
          <p className="font-medium">{ticketTitle(preview.ticket)}</p>
          <dl className="mt-1 grid grid-cols-[auto_1fr] gap-x-2 text-xs">
            <dt className="text-fg-muted">Status</dt>
            <dd>{preview.ticket.ticket_status_name || '—'}</dd>
            <dt className="text-fg-muted">Assignee</dt>
            <dd>{preview.ticket.assigned_agent_name || 'Unassigned'}</dd>
            <dt className="text-fg-muted">Customer</dt>
            <dd>{preview.ticket.customer_name ? customerText(preview.ticket) : '—'}</dd>
          </dl>
        </div>
      ) : null}
    </div>
  );
}

interface RowActions {
  open: (t: Ticket) => void;
  openBackground: (t: Ticket) => void;
  openFull: (t: Ticket) => void;
  edit: (t: Ticket) => void;
  snooze: (t: Ticket, minutes: number) => void;
  select: (t: Ticket) => void;
  focus: (id: string) => void;
  hover: (t: Ticket, el: HTMLElement) => void;
  unhover: () => void;
}

function QuickSelect({
  label,
  value,
  all,
  options,
  onChange,
}: {
  label: string;
  value: string;
  all: string;
  options: [string, string][];
  onChange: (v: string) => void;
}) {
  return (
    <label className="flex items-center gap-1">
      <span className="sr-only">{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)} className="h-8 rounded-md border border-line-strong bg-surface px-2 text-sm">
        <option value="">{all}</option>
        {options.map(([v, l]) => (
          <option key={v} value={v}>
            {l}
          </option>
        ))}
      </select>
    </label>
  );
}

function Pager({ s, ctl }: { s: V2State; ctl: TicketsV2Controller }) {
  if (s.totalPages <= 1) return null;
  return (
    <nav aria-label="Pages" className="flex items-center justify-center gap-3 pt-2 text-sm">
      <Button size="sm" onClick={() => ctl.prev()} disabled={s.page <= 1} aria-keyshortcuts="Shift+N">
        <ChevronLeft size={14} aria-hidden="true" /> Prev
      </Button>
      <span>
        Page {s.page} of {s.totalPages}
      </span>
      <Button size="sm" onClick={() => ctl.next()} disabled={s.page >= s.totalPages} aria-keyshortcuts="N">
        Next <ChevronRight size={14} aria-hidden="true" />
      </Button>
    </nav>
  );
}

function Rows({
  groups,
  compact,
  loading,
  filter,
  s,
  actions,
  tabOpen,
}: {
  groups: ReturnType<typeof groupRows>;
  compact: boolean;
  loading: boolean;
  filter: V2FilterKey;
  s: V2State;
  actions: RowActions;
  tabOpen: (id: string) => boolean;
}) {
  if (loading && s.rows.length === 0) {
    return (
      <p role="status" className="p-4 text-sm text-fg-muted">
        Loading…
      </p>
    );
  }
  if (groups.every((g) => g.rows.length === 0)) {
    const f = V2_FILTERS.find((x) => x.key === filter)!;
    return (
      <div className="flex flex-col items-center gap-2 py-12 text-center text-fg-muted">
        <Inbox size={32} aria-hidden="true" />
        <h2 className="text-base font-medium">{filter === 'Unread' ? 'All caught up!' : 'No tickets found'}</h2>
        <p className="text-sm">{f.emptyText}</p>
      </div>
    );
  }
  return (
    <div className="min-h-0 flex-1 space-y-3 overflow-auto pr-1">
      {groups.map((g) => (
        <section key={g.label || 'all'} aria-label={g.label || undefined}>
          {g.label ? (
            <h2 className="mb-1 px-1 text-xs font-semibold uppercase tracking-wide text-fg-muted">
              {g.label} <span className="font-normal">({g.rows.length})</span>
            </h2>
          ) : null}
          <ul className="space-y-1.5">
            {g.rows.map((t) => (
              <Row key={t.id} t={t} compact={compact} s={s} actions={actions} inTab={tabOpen(t.id)} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}

function Row({ t, compact, s, actions, inTab }: { t: Ticket; compact: boolean; s: V2State; actions: RowActions; inTab: boolean }) {
  const selected = s.selected.includes(t.id);
  const active = s.active === t.id && s.view === 'split';
  const person = t.assigned_agent_name || 'Unassigned';
  return (
    <li
      className={cx(
        'flex items-stretch gap-1 rounded-md border',
        active ? 'border-violet-500 bg-accent-soft/40' : 'border-line',
        selected && 'ring-2 ring-violet-400',
      )}
    >
      {s.selecting ? (
        <label className="flex items-center pl-2">
          <span className="sr-only">Select {t.ticket_number ?? ticketTitle(t)}</span>
          <input type="checkbox" checked={selected} onChange={() => actions.select(t)} aria-keyshortcuts="X" />
        </label>
      ) : null}
      <button
        type="button"
        data-row-id={t.id}
        aria-current={active ? 'true' : undefined}
        aria-keyshortcuts="Enter O X S"
        onClick={() => actions.open(t)}
        onFocus={() => actions.focus(t.id)}
        onMouseEnter={(e) => actions.hover(t, e.currentTarget)}
        onMouseLeave={actions.unhover}
        className="flex min-w-0 flex-1 flex-col gap-1 rounded-md p-2 text-left text-sm hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus"
      >
        <span className="flex min-w-0 items-center gap-2">
          <span className="font-mono text-xs font-medium">{t.ticket_number}</span>
          {t.unread_count > 0 ? (
            <span role="img" aria-label={`${t.unread_count} unread messages`} className="rounded-full bg-accent px-1.5 text-xs text-on-accent">
              {t.unread_count}
            </span>
          ) : null}
          {inTab ? <span role="img" aria-label="Open in tab" title="Open in tab" className="size-2 rounded-full bg-violet-500" /> : null}
          <span className="min-w-0 flex-1 truncate font-medium">{ticketTitle(t)}</span>
          <PriorityBadge priority={t.priority} />
        </span>
        {!compact ? (
          <span className="flex min-w-0 items-center gap-2 text-xs text-fg-muted">
            {t.customer_name ? <span className="truncate">{customerText(t)}</span> : null}
            {t.contact_name ? <span className="truncate">{t.contact_name}</span> : null}
            <span className="ml-auto whitespace-nowrap">{relativeTime(t.activity_at)}</span>
            <Avatar name={person} />
            <span className="sr-only">Assigned to {person}</span>
          </span>
        ) : null}
        <span className="flex flex-wrap items-center gap-2">
          <StatusBadge name={t.ticket_status_name} />
          <SlaChipV2 ticket={t} />
        </span>
      </button>
      <RowMenu t={t} actions={actions} />
    </li>
  );
}

function RowMenu({ t, actions }: { t: Ticket; actions: RowActions }) {
  return (
    <LazyMenu
      align="end"
      trigger={
        <Button size="icon" variant="ghost" aria-label={`Actions for ${t.ticket_number ?? ticketTitle(t)}`} className="self-start">
          <MoreHorizontal size={16} />
        </Button>
      }
    >
      <MenuItem onSelect={() => actions.openBackground(t)}>
        Open in background tab <Hint id="openBackground" />
      </MenuItem>
      <MenuItem onSelect={() => actions.openFull(t)}>
        Open full page <Hint id="openFull" />
      </MenuItem>
      <MenuItem onSelect={() => actions.edit(t)}>
        Edit ticket <Hint id="edit" />
      </MenuItem>
      <MenuSeparator />
      {SNOOZE_CHOICES.map((c, i) => (
        <MenuItem key={c.minutes} onSelect={() => actions.snooze(t, c.minutes)}>
          {c.label} <Hint id={(['snooze30', 'snooze60', 'snoozeTomorrow'] as const)[i]} />
        </MenuItem>
      ))}
      <MenuSeparator />
      <MenuItem onSelect={() => actions.select(t)}>
        Select for bulk action <Hint id="select" />
      </MenuItem>
    </LazyMenu>
  );
}

function Hint({ id }: { id: CommandId }) {
  const c = COMMANDS.find((x) => x.id === id)!;
  return (
    <kbd aria-hidden="true" className="ml-auto pl-4 font-sans text-xs text-fg-muted">
      {keyLabel(c.keys[0])}
    </kbd>
  );
}

function Activity({ rows, loading, actions, tabOpen }: { rows: Ticket[]; loading: boolean; actions: RowActions; tabOpen: (id: string) => boolean }) {
  if (loading && rows.length === 0) {
    return (
      <p role="status" className="p-4 text-sm text-fg-muted">
        Loading…
      </p>
    );
  }
  return (
    <ol aria-label="Activity" className="min-h-0 flex-1 space-y-2 overflow-auto border-l-2 border-line pl-4">
      {rows.map((t) => (
        <li key={t.id} className="relative">
          <span aria-hidden="true" className="absolute -left-[1.4rem] top-3 size-2.5 rounded-full bg-violet-500" />
          <button
            type="button"
            data-row-id={t.id}
            onClick={() => actions.open(t)}
            onFocus={() => actions.focus(t.id)}
            className="flex w-full flex-col gap-1 rounded-md border border-line p-2 text-left text-sm hover:bg-surface-muted"
          >
            <span className="flex items-center gap-2">
              <span className="font-mono text-xs font-medium">{t.ticket_number}</span>
              <span aria-hidden="true">→</span>
              <span className="text-xs">{t.assigned_agent_name || 'Unassigned'}</span>
              {tabOpen(t.id) ? <span role="img" aria-label="Open in tab" title="Open in tab" className="size-2 rounded-full bg-violet-500" /> : null}
              <span className="ml-auto text-xs text-fg-muted">{relativeTime(t.activity_at)}</span>
            </span>
            <span className="font-medium">{ticketTitle(t)}</span>
            <span className="flex flex-wrap items-center gap-2 text-xs">
              {t.customer_name ? <span className="text-fg-muted">{customerText(t)}</span> : null}
              <StatusBadge name={t.ticket_status_name} />
              <PriorityBadge priority={t.priority} />
              <SlaChipV2 ticket={t} />
            </span>
          </button>
        </li>
      ))}
    </ol>
  );
}

function Tabs({ ctl, s }: { ctl: TicketsV2Controller; s: V2State }) {
  const active = s.tabs.find((t) => t.id === s.active);
  return (
    <div className="flex items-center gap-1 border-b border-line pb-1">
      <div role="tablist" aria-label="Open tickets" className="flex min-w-0 flex-1 items-center gap-1 overflow-x-auto">
        {s.tabs.map((tab) => {
          const selected = tab.id === s.active;
          return (
            <div
              key={tab.id}
              role="presentation"
              className={cx('flex items-center rounded border', selected ? 'border-violet-400 bg-accent-soft text-accent-soft-fg' : 'border-line')}
            >
              <button
                type="button"
                role="tab"
                data-tab-id={tab.id}
                aria-selected={selected}
                aria-keyshortcuts="Control+W P *"
                onClick={() => ctl.activateTab(tab.id)}
                onKeyDown={(e) => {
                  if (e.key === 'Delete') ctl.closeTab(tab.id);
                }}
                className="flex items-center gap-1.5 px-2 py-1 text-sm"
              >
                {tab.pinned ? <Pin size={12} aria-hidden="true" /> : null}
                {tab.starred ? <Star size={12} aria-hidden="true" className="fill-current" /> : null}
                <span className="sr-only">{[tab.pinned && 'Pinned', tab.starred && 'Starred'].filter(Boolean).join(', ')}</span>
                <span className="font-mono text-xs font-medium">{tab.ticket_number}</span>
                <span className="max-w-36 truncate">{ticketTitle(tab)}</span>
              </button>
              {/* A tab list holds only tabs: the pointer's close mark; the keyboard has Delete and Ctrl+W. */}
              <button type="button" aria-hidden="true" tabIndex={-1} title={`Close ${tab.ticket_number}`} onClick={() => ctl.closeTab(tab.id)} className="p-1">
                <X size={12} />
              </button>
            </div>
          );
        })}
      </div>
      {active ? (
        <div role="group" aria-label={`Tab ${active.ticket_number}`} className="flex items-center">
          <Button size="icon" variant="ghost" aria-pressed={active.pinned} aria-label="Pin tab" aria-keyshortcuts="P" onClick={() => ctl.togglePin(active.id)}>
            <Pin size={14} aria-hidden="true" className={active.pinned ? 'fill-current' : undefined} />
          </Button>
          <Button
            size="icon"
            variant="ghost"
            aria-pressed={active.starred}
            aria-label="Star tab"
            aria-keyshortcuts="*"
            onClick={() => ctl.toggleStar(active.id)}
          >
            <Star size={14} aria-hidden="true" className={active.starred ? 'fill-current' : undefined} />
          </Button>
          <Button size="icon" variant="ghost" aria-label="Close tab" aria-keyshortcuts="Control+W" onClick={() => ctl.closeTab(active.id)}>
            <X size={14} aria-hidden="true" />
          </Button>
        </div>
      ) : null}
      {s.tabs.some((t) => !t.pinned) ? (
        <Button size="sm" variant="ghost" onClick={() => ctl.closeUnpinned()} aria-keyshortcuts="Shift+W">
          Close unpinned
        </Button>
      ) : null}
    </div>
  );
}

function Palette({
  open,
  onOpenChange,
  rows,
  onTicket,
  onCommand,
}: {
  open: boolean;
  onOpenChange: (o: boolean) => void;
  rows: Ticket[];
  onTicket: (t: Ticket) => void;
  onCommand: (a: AppAction) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Quick search" hideTitle hideClose className="top-[15%] max-w-xl translate-y-0 p-0">
      {open ? <PaletteBody rows={rows} onTicket={onTicket} onCommand={onCommand} /> : null}
    </Dialog>
  );
}

type PaletteItem = { kind: 'ticket'; t: Ticket } | { kind: 'command'; c: AppAction };

// Its own toggle is never offered; Escape only when asked for.
const NOT_OFFERED = new Set(['tickets-v2.palette']);
const NOT_LISTED = new Set(['tickets-v2.palette', 'tickets-v2.escape']);

function PaletteBody({ rows, onTicket, onCommand }: { rows: Ticket[]; onTicket: (t: Ticket) => void; onCommand: (a: AppAction) => void }) {
  // The screen's entries in the application's registry, registered while it is shown.
  const [commands] = useState(() => listActions().filter((a) => a.scope === 'tickets-v2'));
  const [text, setText] = useState('');
  const [active, setActive] = useState(0);
  const q = text.trim().toLowerCase();
  const items: PaletteItem[] = [
    ...paletteRows(rows, text).map((t) => ({ kind: 'ticket' as const, t })),
    ...(q
      ? commands.filter((c) => !NOT_OFFERED.has(c.id) && [c.title, ...c.keywords].join(' ').toLowerCase().includes(q))
      : commands.filter((c) => !NOT_LISTED.has(c.id))
    ).map((c) => ({
      kind: 'command' as const,
      c,
    })),
  ];
  const choose = (item: PaletteItem | undefined) => {
    if (!item) return;
    if (item.kind === 'ticket') onTicket(item.t);
    else onCommand(item.c);
  };
  return (
    <>
      <div className="flex items-center gap-2 border-b border-line px-4">
        <Search size={18} className="text-fg-muted" aria-hidden="true" />
        <input
          autoFocus
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setActive(0);
          }}
          onKeyDown={(e) => {
            if (e.key === 'ArrowDown') {
              e.preventDefault();
              setActive((i) => Math.min(i + 1, Math.max(items.length - 1, 0)));
            } else if (e.key === 'ArrowUp') {
              e.preventDefault();
              setActive((i) => Math.max(i - 1, 0));
            } else if (e.key === 'Enter') {
              e.preventDefault();
              choose(items[active]);
            }
          }}
          placeholder="Search tickets, customers, agents…"
          aria-label="Search tickets, customers, agents…"
          role="combobox"
          aria-expanded={items.length > 0}
          aria-controls="v2-palette-results"
          aria-activedescendant={items[active] ? `v2-palette-${active}` : undefined}
          className="h-12 flex-1 bg-transparent text-sm outline-none"
        />
      </div>
      {items.length === 0 ? <p className="px-3 py-8 text-center text-sm text-fg-muted">No results for &quot;{text.trim()}&quot;</p> : null}
      <div id="v2-palette-results" role="listbox" aria-label="Results" hidden={items.length === 0} className="max-h-[60vh] overflow-y-auto p-2">
        {items.map((item, i) => (
          <div
            key={item.kind === 'ticket' ? `t:${item.t.id}` : `c:${item.c.id}`}
            id={`v2-palette-${i}`}
            role="option"
            aria-selected={i === active}
            onMouseEnter={() => setActive(i)}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => choose(item)}
            className={cx('flex cursor-pointer items-center gap-2 rounded-md px-3 py-2 text-sm', i === active && 'bg-accent-soft text-accent-soft-fg')}
          >
            {item.kind === 'ticket' ? (
              <>
                <span className="font-mono text-xs">{item.t.ticket_number}</span>
                <span className="min-w-0 flex-1 truncate font-medium">{ticketTitle(item.t)}</span>
                {item.t.customer_name ? <span className="truncate text-xs">{item.t.customer_name}</span> : null}
              </>
            ) : (
              <>
                <span className="min-w-0 flex-1 truncate">{item.c.title}</span>
                <kbd className="font-sans text-xs">{(item.c.keys ?? []).map(keyLabel).join(' / ')}</kbd>
              </>
            )}
          </div>
        ))}
      </div>
    </>
  );
}
