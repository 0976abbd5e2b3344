import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode, type Ref } from 'react';
import { useLocation, useNavigate, useParams, type NavigateFunction } from 'react-router';
import ChevronLeft from 'lucide-react/icons/chevron-left';
import ChevronRight from 'lucide-react/icons/chevron-right';
import Inbox from 'lucide-react/icons/inbox';
import MoreHorizontal from 'lucide-react/icons/ellipsis';
import Plus from 'lucide-react/icons/plus';
import SlidersHorizontal from 'lucide-react/icons/sliders-horizontal';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { useViewportWidth } from '../../kit/viewport';
import { Input } from '../../kit/Input';
import { LazyMenu, Menu, MenuItem, MenuSeparator, MenuSub } from '../../kit/Menu';
import { cx } from '../../kit/cx';
import { countBadge, ticketFilter, visibleTicketFilters, type TicketFilterKey } from '../filters';
import { priorityClasses, priorityLabel, ticketTitle, type Ticket } from '../ticket';
import { statusFamilyClasses } from '../statusColors';
import { SlaChip } from '../SlaChip';
import { slaChip } from '../slaClock';
import { CustomFieldChips } from '../CustomFieldChips';
import { TicketListController, type ListState } from './controller';
import {
  avatarClass,
  cardPerson,
  cardPreview,
  cardRelativeTime,
  previewLine,
  compactRelativeTime,
  copyText,
  displayStatus,
  fullPagePath,
  initials,
  tableRelativeTime,
} from './model';
import { arrange, steadyOrder } from './rowOrder';
import { useLookups } from './lookups';
import { lazyModule } from '../../kit/lazyModule';
import { TicketDetailSlot } from './TicketDetailSlot';
import { SplitHandle } from './SplitHandle';
import { MIN_DETAIL_WIDTH, readListWidth, storeListWidth } from './split';
import { useListShortcuts } from './useListShortcuts';
import type { ComposerMode } from '../chat/drafts';
import type { ComposeIntent } from '../chat/Composer';

type Layout = 'narrow' | 'medium' | 'wide';

// The list's two dialogs come with their first opening.
const listDialogs = lazyModule(() => import('./listDialogs'), 'the ticket list dialogs');

function ListDialogs({ open, children }: { open: boolean; children: (dialogs: typeof import('./listDialogs')) => ReactNode }) {
  const loaded = listDialogs.use(open);
  return loaded ? children(loaded) : null;
}

export function layoutFor(width: number): Layout {
  if (width < 768) return 'narrow';
  if (width < 1280) return 'medium';
  return 'wide';
}

function useLayout(): Layout {
  return useViewportWidth(layoutFor);
}

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  // A new workspace is a new screen: its state starts from the address again.
  return <ListScreen key={nick} nick={nick} />;
}

/**
 * Owns the controller and tells it of address changes. The list itself takes only steady props,
 * so the router's update after the list writes the address does not render it again.
 */
function ListScreen({ nick }: { nick: string }) {
  const location = useLocation();
  const navigate = useNavigate();
  const [ctl] = useState(() => {
    // The address as last seen or written; the router reports changes through the effect below.
    const box = { search: location.search };
    return new TicketListController(nick, {
      read: () => box.search,
      write: (s, replace) => {
        box.search = `?${s}`;
        void navigate({ search: `?${s}` }, { replace });
      },
      seen: (s) => {
        box.search = s;
      },
    });
  });
  useEffect(() => {
    ctl.start();
    return () => ctl.stop();
  }, [ctl]);
  useEffect(() => {
    ctl.urlChanged(location.search);
  }, [ctl, location.search]);
  return <TicketList ctl={ctl} nick={nick} navigate={navigate} />;
}

const TicketList = memo(function TicketList({ ctl, nick, navigate }: { ctl: TicketListController; nick: string; navigate: NavigateFunction }) {
  const s = useSyncExternalStore(ctl.subscribe, ctl.get, ctl.get);
  const layout = useLayout();
  const lookups = useLookups(nick);
  const [editing, setEditing] = useState<string | null>(null);
  const [listHidden, setListHidden] = useState(false);
  const [listWidth, setListWidth] = useState(readListWidth);
  const listRef = useRef<HTMLElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLElement>(null);
  // The composer mode a ticket opened by r or n starts in, once per opening.
  const [compose, setCompose] = useState<(ComposeIntent & { id: string }) | null>(null);
  const filters = visibleTicketFilters(s.canSeeOrganization === true);
  const current = ticketFilter(s.filter);
  const chosenNames = useMemo(
    () => s.conditions.statusIds.map((id) => lookups.statuses.find((x) => x.id === id)?.name ?? ''),
    [s.conditions.statusIds, lookups.statuses],
  );
  const status = useCallback((t: Ticket) => displayStatus(t, s.filter, chosenNames), [s.filter, chosenNames]);

  // Kept while its inputs stay, so the rows are not all rendered again when anything else on the
  // screen changes (the address, the counts, the search text).
  const actions = useMemo<RowActions>(
    () => ({
      openTab: (t) => ctl.openInTab(t),
      openPage: (t) => {
        ctl.openFullPage(t);
        void navigate(fullPagePath(nick, t, status(t), ctl.listPath()));
      },
      openNarrow: (t) => void navigate(`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?from=${encodeURIComponent(ctl.listPath())}`),
      edit: (t) => setEditing(t.id),
      copy: (t) => {
        const text = copyText(t, status(t));
        Promise.resolve()
          .then(() => navigator.clipboard.writeText(text))
          .catch((error: unknown) => console.error('Copy failed:', error));
      },
      status,
    }),
    [ctl, navigate, nick, status],
  );

  const openByKey = (t: Ticket, mode?: ComposerMode) => {
    if (layout === 'narrow') {
      void navigate(`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(t.id)}?from=${encodeURIComponent(ctl.listPath())}`, {
        state: mode ? { compose: mode } : null,
      });
      return;
    }
    ctl.openInTab(t);
    setCompose(mode ? { id: t.id, mode, at: Date.now() } : null);
  };
  const backToList = useListShortcuts({ ctl, rows: s.rows, loading: s.loading, tabs: s.tabs.length, root: rootRef, panel: panelRef, open: openByKey });
  const panel = (extra: { showTitles?: boolean }) => (
    <TabsPanel
      ctl={ctl}
      state={s}
      {...extra}
      panelRef={panelRef}
      compose={compose}
      onReturn={backToList}
      toggle={{ hidden: listHidden, onToggle: () => setListHidden((h) => !h) }}
    />
  );

  const advancedOn = ctl.advancedActive;
  const moreMenu = (label: string, withFilters: boolean) => (
    <Menu
      label={label}
      align="end"
      trigger={
        <Button size="icon" variant="ghost" aria-label={label}>
          {withFilters ? <MoreHorizontal size={16} /> : <SlidersHorizontal size={16} />}
        </Button>
      }
    >
      {withFilters ? (
        <MenuSub label={`Filter ${current.label}`}>
          {filters.map((f) => {
            const n = countBadge(s.counts, f.key);
            return (
              <MenuItem key={f.key} onSelect={() => ctl.chooseFilter(f.key)} className={f.key === s.filter ? 'font-medium' : undefined}>
                {f.label}
                {n ? ` (${n})` : ''}
              </MenuItem>
            );
          })}
        </MenuSub>
      ) : null}
      {withFilters ? <MenuSeparator /> : null}
      <MenuItem onSelect={() => ctl.setAdvancedOpen(true)}>
        Advanced{layout === 'narrow' && advancedOn ? <span className="ml-auto text-xs text-accent-fg">On</span> : null}
      </MenuItem>
    </Menu>
  );

  const dialogs = (
    <ListDialogs open={s.advancedOpen || editing !== null}>
      {({ AdvancedFilterDialog, EditTicketDialog }) => (
        <>
          <AdvancedFilterDialog
            open={s.advancedOpen}
            onOpenChange={(o) => ctl.setAdvancedOpen(o)}
            conditions={s.conditions}
            lookups={lookups}
            onApply={(c) => ctl.applyConditions(c)}
            onClear={() => ctl.clearConditions()}
          />
          <EditTicketDialog nick={nick} ticketId={editing} onClose={() => setEditing(null)} onSaved={() => ctl.edited()} />
        </>
      )}
    </ListDialogs>
  );

  const pager = <Pager page={s.page} pages={s.totalPages} onPrev={() => ctl.prev()} onNext={() => ctl.next()} />;
  const newTicket = (
    <Button variant="primary" onClick={() => void navigate(`/${encodeURIComponent(nick)}/tickets/create`)}>
      <Plus size={16} /> New Ticket
    </Button>
  );

  if (layout === 'wide') {
    const tabsOpen = s.tabs.length > 0;
    const maximized = tabsOpen && listHidden;
    return (
      <div ref={rootRef} tabIndex={-1} className="flex h-full min-h-0 flex-col gap-3 p-4 outline-none">
        <header className="flex items-center gap-3">
          <div className="mr-auto min-w-0">
            <h1 className="text-xl font-semibold">Tickets</h1>
            <p className="truncate text-sm text-fg-muted">Browse, filter, and manage support tickets.</p>
          </div>
          <div className="w-64 min-w-40 shrink">
            <Input aria-label="Filter tickets" placeholder="Filter tickets..." value={s.searchText} onChange={(e) => ctl.setSearchText(e.target.value)} />
          </div>
          {newTicket}
          {moreMenu('More options', true)}
        </header>
        <div className="flex min-h-0 flex-1 gap-4">
          {!maximized ? (
            <nav aria-label="Ticket filters" className={cx('shrink-0 overflow-y-auto', tabsOpen ? 'w-44' : 'w-52')}>
              <ul className="space-y-0.5">
                {filters.map((f) => (
                  <li key={f.key}>
                    <FilterButton label={f.label} count={countBadge(s.counts, f.key)} active={f.key === s.filter} onClick={() => ctl.chooseFilter(f.key)} />
                  </li>
                ))}
              </ul>
            </nav>
          ) : null}
          <div className="flex min-h-0 min-w-0 flex-1">
            {!maximized ? (
              <section
                ref={listRef}
                className={cx('@container flex min-w-0 flex-col', tabsOpen ? 'shrink-0' : 'flex-1')}
                // The split keeps room for the open tickets whatever width was remembered.
                style={tabsOpen ? { width: listWidth, maxWidth: `calc(100% - ${MIN_DETAIL_WIDTH}px)` } : undefined}
                aria-label="Ticket list"
              >
                <TicketTable state={s} actions={actions} />
                <footer className="mt-3 flex flex-wrap items-center gap-3 text-sm text-fg-muted">
                  <span className="mr-auto">
                    {s.total} {s.total === 1 ? 'ticket' : 'tickets'}
                  </span>
                  <span>
                    Page {s.page} of {s.totalPages}
                  </span>
                  <Button size="sm" onClick={() => ctl.prev()} disabled={s.page <= 1}>
                    Prev
                  </Button>
                  <Button size="sm" onClick={() => ctl.next()} disabled={s.page >= s.totalPages}>
                    Next
                  </Button>
                </footer>
              </section>
            ) : null}
            {tabsOpen && !maximized ? <SplitHandle width={listWidth} list={() => listRef.current} onChange={setListWidth} onCommit={storeListWidth} /> : null}
            {tabsOpen ? <div className={cx('flex min-w-0 flex-1', !maximized && 'ml-2')}>{panel({ showTitles: true })}</div> : null}
          </div>
        </div>
        {dialogs}
      </div>
    );
  }

  const chips = (
    <div role="toolbar" aria-label="Ticket filters" className="flex gap-2 overflow-x-auto pb-1">
      {filters.map((f) => {
        const n = countBadge(s.counts, f.key);
        return (
          <button
            key={f.key}
            type="button"
            aria-pressed={f.key === s.filter}
            onClick={() => ctl.chooseFilter(f.key)}
            className={cx(
              'whitespace-nowrap rounded-full border px-3 py-1 text-sm',
              f.key === s.filter ? 'border-violet-500 bg-accent-soft text-accent-soft-fg dark:border-violet-400' : 'border-line-strong',
            )}
          >
            {f.label}
            {n ? <span className="ml-1 font-semibold">{n}</span> : null}
          </button>
        );
      })}
    </div>
  );

  if (layout === 'medium') {
    const tabsOpen = s.tabs.length > 0;
    return (
      <div ref={rootRef} tabIndex={-1} className="flex h-full min-h-0 gap-3 p-3 outline-none">
        {/* Narrower layouts give the title's room to the filters; the page keeps its heading. */}
        <h1 className="sr-only">Tickets</h1>
        {!(tabsOpen && listHidden) ? (
          <section className={cx('flex min-w-0 flex-col gap-2', tabsOpen ? 'w-[340px] shrink-0' : 'flex-1')} aria-label="Ticket list">
            <div className="flex items-center gap-2">
              <div className="min-w-0 flex-1">{chips}</div>
              {newTicket}
              {moreMenu('Filter options', false)}
            </div>
            <Cards state={s} actions={actions} variant="medium" />
            {pager}
          </section>
        ) : null}
        {tabsOpen ? panel({}) : null}
        {dialogs}
      </div>
    );
  }

  return (
    <div ref={rootRef} tabIndex={-1} className="flex flex-col gap-2 p-2 outline-none">
      <h1 className="sr-only">Tickets</h1>
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1">{chips}</div>
        {moreMenu('More options', false)}
      </div>
      <Cards state={s} actions={actions} variant="narrow" />
      {pager}
      {dialogs}
    </div>
  );
});

export interface RowActions {
  openTab: (t: Ticket) => void;
  openPage: (t: Ticket) => void;
  openNarrow: (t: Ticket) => void;
  edit: (t: Ticket) => void;
  copy: (t: Ticket) => void;
  status: (t: Ticket) => string;
}

function FilterButton({ label, count, active, onClick }: { label: string; count?: number; active: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-current={active ? 'true' : undefined}
      onClick={onClick}
      className={cx(
        'flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm',
        active ? 'bg-accent-soft font-medium text-accent-soft-fg' : 'hover:bg-surface-muted',
      )}
    >
      <Inbox size={14} aria-hidden="true" />
      <span className="flex-1">{label}</span>
      {count ? <span className="text-xs">{count}</span> : null}
    </button>
  );
}

function Pager({ page, pages, onPrev, onNext }: { page: number; pages: number; onPrev: () => void; onNext: () => void }) {
  if (pages <= 1) return null;
  return (
    <nav aria-label="Pages" className="flex items-center justify-center gap-3 text-sm">
      <Button size="sm" onClick={onPrev} disabled={page <= 1}>
        <ChevronLeft size={14} /> Prev
      </Button>
      <span>
        Page {page} of {pages}
      </span>
      <Button size="sm" onClick={onNext} disabled={page >= pages}>
        Next <ChevronRight size={14} />
      </Button>
    </nav>
  );
}

function Empty({ filter, compact }: { filter: TicketFilterKey; compact?: 'narrow' | 'medium' }) {
  const f = ticketFilter(filter);
  const heading = compact === 'narrow' ? 'No tickets yet' : compact === 'medium' ? 'No tickets' : filter === 'Unread' ? 'All caught up!' : 'No tickets found';
  const params = useParams();
  const navigate = useNavigate();
  return (
    <div className="flex flex-col items-center gap-2 py-12 text-center text-fg-muted">
      <Inbox size={32} aria-hidden="true" />
      <h2 className="text-base font-medium text-slate-700">{heading}</h2>
      <p className="text-sm">{f.emptyText}</p>
      {!compact && filter === 'Recently' ? (
        <Button variant="primary" onClick={() => void navigate(`/${encodeURIComponent(params.organization_nickname ?? '')}/tickets/create`)}>
          Create New Ticket
        </Button>
      ) : null}
    </div>
  );
}

// Beside an open ticket the table is narrow: the columns that say least go first, by the width
// of the list itself (a container query), so the rows stay a few lines high.
const HIDE_SLA = '@max-2xl:hidden';
const HIDE_EXTRA = '@max-4xl:hidden';
const COLUMNS: ReadonlyArray<readonly [string, string]> = [
  ['Ticket', ''],
  ['Title', ''],
  ['Status', ''],
  ['Priority', ''],
  ['SLA', HIDE_SLA],
  ['Field', HIDE_EXTRA],
  ['Unread', HIDE_EXTRA],
];

export function TicketTable({ state: s, actions }: { state: ListState; actions: RowActions }) {
  // Rows render in a steady order and are put in the list's order after each commit (rowOrder.ts).
  const body = useRef<HTMLTableSectionElement>(null);
  const ids = s.rows.map((t) => t.id);
  const [rendered, setRendered] = useState<readonly string[]>(ids);
  const steady = steadyOrder(rendered, ids);
  if (steady.join('\n') !== rendered.join('\n')) setRendered(steady);
  const byId = new Map(s.rows.map((t) => [t.id, t]));
  useLayoutEffect(() => {
    if (body.current) arrange(body.current, ids);
  });
  if (s.loading && s.rows.length === 0) return <Skeleton count={5} />;
  if (s.rows.length === 0) return <Empty filter={s.filter} />;
  return (
    <div className={cx('min-h-0 flex-1 overflow-auto', s.refreshing && 'pointer-events-none opacity-60')} aria-busy={s.refreshing || undefined}>
      <table className="w-full border-collapse text-left text-sm">
        <thead>
          <tr className="text-xs uppercase text-fg-muted">
            {COLUMNS.map(([h, hide]) => (
              <th key={h} scope="col" className={cx('border-b border-line px-2 py-2', hide)}>
                {h}
              </th>
            ))}
            <th scope="col" className="border-b border-slate-200 px-2 py-2">
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody ref={body}>
          {steady.map((id) => (
            <TicketRow key={id} t={byId.get(id)!} actions={actions} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

const TicketRow = memo(function TicketRow({ t, actions }: { t: Ticket; actions: RowActions }) {
  const unread = t.unread_count > 0;
  return (
    // The list's keys (j/k, Enter, r, n, a, e) act on the focused row; see useListShortcuts.
    <tr
      data-row
      data-ticket-id={t.id}
      tabIndex={0}
      className={cx('align-top focus:outline-2 focus:outline-focus', unread && 'bg-violet-50/60 dark:bg-violet-950/30')}
    >
      <td className="border-b border-line px-2 py-2">
        <div className="flex items-center gap-1.5">
          {unread ? <span role="img" aria-label="Unread" className="inline-block size-2 rounded-full bg-accent" /> : null}
          <button type="button" className="whitespace-nowrap font-medium text-accent-fg hover:underline" onClick={() => actions.openTab(t)}>
            {t.ticket_number ?? ''}
          </button>
        </div>
        {t.customer_name ? (
          <div className="text-xs text-fg-muted @max-2xl:max-w-36 @max-2xl:truncate">
            Customer: {t.code ? `${t.code} · ` : ''}
            {t.customer_name}
          </div>
        ) : null}
        {t.contact_name ? <div className="text-xs text-fg-muted @max-2xl:max-w-36 @max-2xl:truncate">Contact: {t.contact_name}</div> : null}
      </td>
      <td className="border-b border-line px-2 py-2">
        <div className="line-clamp-2 font-medium">{ticketTitle(t)}</div>
        {t.last_message_preview ? (
          <div data-testid="ticket-preview" className="line-clamp-1 text-xs text-fg-muted">
            {previewLine(t)}
          </div>
        ) : null}
        {/* The time is the last activity's, so it stays apart from the creator's name. */}
        <div className="flex flex-wrap gap-x-1 text-xs text-fg-muted">
          {t.activity_at ? (
            <span>
              <time dateTime={t.activity_at}>{tableRelativeTime(t.activity_at)}</time> ·
            </span>
          ) : null}
          <span>by {t.created_by_name}</span>
          {t.assigned_agent_name ? <span className="@max-2xl:hidden">· Assigned: {t.assigned_agent_name}</span> : null}
        </div>
      </td>
      <td className="border-b border-line px-2 py-2">{actions.status(t)}</td>
      <td className="border-b border-line px-2 py-2">
        <span className={cx('rounded-full border px-2 py-0.5 text-xs', priorityClasses(t.priority))}>{priorityLabel(t.priority)}</span>
      </td>
      <td className={cx('border-b border-line px-2 py-2', HIDE_SLA)}>
        <SlaOrPolicy t={t} />
      </td>
      <td className={cx('border-b border-line px-2 py-2', HIDE_EXTRA)}>
        {t.custom_field_values.some((v) => v.display_value !== '') ? <CustomFieldChips values={t.custom_field_values} /> : '—'}
      </td>
      <td className={cx('border-b border-line px-2 py-2', HIDE_EXTRA)}>{t.unread_count > 0 ? t.unread_count : '—'}</td>
      <td className="border-b border-line px-2 py-2">
        <LazyMenu
          align="end"
          trigger={
            <Button size="icon" variant="ghost" aria-label={`Actions for ${t.ticket_number ?? ticketTitle(t)}`}>
              <MoreHorizontal size={16} />
            </Button>
          }
        >
          <MenuItem onSelect={() => actions.openPage(t)}>Open</MenuItem>
          <MenuItem onSelect={() => actions.edit(t)}>Edit</MenuItem>
          <MenuItem onSelect={() => actions.copy(t)}>Copy</MenuItem>
        </LazyMenu>
      </td>
    </tr>
  );
});

function SlaOrPolicy({ t }: { t: Ticket }) {
  if (slaChip(t)) return <SlaChip ticket={t} />;
  return <>{t.sla_policy_name ? `SLA ${t.sla_policy_name}` : '—'}</>;
}

function Skeleton({ count }: { count: number }) {
  return (
    <ul aria-label="Loading tickets" aria-busy="true" className="space-y-2">
      {Array.from({ length: count }, (_, i) => (
        <li key={i} className="h-14 animate-pulse rounded-md bg-surface-muted" />
      ))}
    </ul>
  );
}

const PRIORITY_BARS = ['bg-emerald-400', 'bg-yellow-400', 'bg-orange-500', 'bg-red-600'];

function Cards({ state: s, actions, variant }: { state: ListState; actions: RowActions; variant: 'narrow' | 'medium' }) {
  if (s.loading && s.rows.length === 0) return <Skeleton count={variant === 'medium' ? 4 : 5} />;
  if (s.rows.length === 0) return <Empty filter={s.filter} compact={variant} />;
  return (
    <ul className={cx('min-h-0 flex-1 space-y-2 overflow-auto', s.refreshing && 'pointer-events-none opacity-60')} aria-label="Tickets">
      {s.rows.map((t) => (
        <Card key={t.id} t={t} variant={variant} onOpen={() => (variant === 'narrow' ? actions.openNarrow(t) : actions.openTab(t))} />
      ))}
    </ul>
  );
}

function Card({ t, variant, onOpen }: { t: Ticket; variant: 'narrow' | 'medium'; onOpen: () => void }) {
  const fam = statusFamilyClasses(t.ticket_status_name);
  const p = typeof t.priority === 'number' && t.priority >= 0 && t.priority <= 3 ? t.priority : 0;
  const person = cardPerson(t);
  return (
    <li>
      <button
        data-row
        data-ticket-id={t.id}
        type="button"
        onClick={onOpen}
        className="flex w-full overflow-hidden rounded-md border border-line text-left hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus"
      >
        <span aria-hidden="true" className={cx('w-1 shrink-0', PRIORITY_BARS[p])} />
        <span className="flex min-w-0 flex-1 flex-col gap-1 p-2 text-sm">
          <span className="flex items-center gap-2">
            <span aria-hidden="true" className={cx('size-2 rounded-full', fam.dot)} />
            <span className="font-medium">{t.ticket_number ?? ''}</span>
            <span className={cx('rounded-full border px-2 text-xs', fam.badge)}>{t.ticket_status_name || '—'}</span>
            <span className={cx('ml-auto rounded-full border px-2 text-xs', priorityClasses(t.priority))}>{priorityLabel(t.priority)}</span>
          </span>
          <span className="truncate font-medium">{ticketTitle(t)}</span>
          {variant === 'narrow' ? (
            <>
              <span data-testid="ticket-preview" className="truncate text-xs text-fg-muted">
                {cardPreview(t)}
              </span>
              <SlaChip ticket={t} variant="card" />
              <span className="flex items-center gap-2 text-xs text-fg-muted">
                <span
                  aria-hidden="true"
                  className={cx('inline-flex size-6 items-center justify-center rounded-full text-[10px] font-semibold', avatarClass(person))}
                >
                  {initials(person)}
                </span>
                <span>{cardRelativeTime(t.activity_at)}</span>
                {t.unread_count > 0 ? (
                  <span role="img" aria-label={`${t.unread_count} unread messages`} className="ml-auto rounded-full bg-accent px-1.5 text-on-accent">
                    {t.unread_count}
                  </span>
                ) : null}
              </span>
            </>
          ) : (
            <span className="flex items-center gap-2">
              <CustomFieldChips values={t.custom_field_values} />
              <span className="ml-auto text-xs text-fg-muted">{compactRelativeTime(t.activity_at)}</span>
            </span>
          )}
        </span>
      </button>
    </li>
  );
}

function TabsPanel({
  ctl,
  state: s,
  showTitles,
  toggle,
  panelRef,
  compose,
  onReturn,
}: {
  ctl: TicketListController;
  state: ListState;
  showTitles?: boolean;
  toggle?: { hidden: boolean; onToggle: () => void };
  panelRef?: Ref<HTMLElement>;
  compose?: (ComposeIntent & { id: string }) | null;
  onReturn?: () => void;
}) {
  const active = s.tabs.find((t) => t.id === s.activeTab) ?? s.tabs[0];
  const row = (id: string) => s.rows.find((r) => r.id === id);
  return (
    <section ref={panelRef} className="flex min-w-0 flex-1 flex-col rounded-md border border-line" aria-label="Open tickets">
      <div role="tablist" aria-label="Ticket tabs" className="flex items-center gap-1 overflow-x-auto border-b border-line p-1">
        {s.tabs.map((tab) => (
          // A tab list may hold only tabs: the close button is for the pointer, the keyboard closes
          // the focused tab with Delete.
          <div key={tab.id} role="presentation" className={cx('flex items-center rounded', tab.id === active?.id && 'bg-accent-soft text-accent-soft-fg')}>
            <button
              type="button"
              role="tab"
              aria-selected={tab.id === active?.id}
              aria-keyshortcuts="Delete"
              onClick={() => ctl.activateTab(tab.id)}
              onKeyDown={(e) => {
                if (e.key === 'Delete') ctl.closeTab(tab.id);
              }}
              onAuxClick={(e) => {
                if (e.button === 1) ctl.closeTab(tab.id);
              }}
              className="flex items-center gap-1.5 px-2 py-1 text-sm"
            >
              {!showTitles ? <span aria-hidden="true" className={cx('size-2 rounded-full', statusFamilyClasses(row(tab.id)?.ticket_status_name).dot)} /> : null}
              <span className="font-medium">{tab.number}</span>
              {showTitles ? <span className="max-w-40 truncate">{ticketTitle(tab)}</span> : null}
            </button>
            <button type="button" aria-hidden="true" tabIndex={-1} title={`Close ${tab.number}`} className="p-1" onClick={() => ctl.closeTab(tab.id)}>
              <X size={12} />
            </button>
          </div>
        ))}
      </div>
      <div role="tabpanel" aria-label={active ? active.number : undefined} className="min-h-0 flex-1 overflow-auto">
        {active ? (
          <TicketDetailSlot
            key={active.id}
            ticketId={active.id}
            maximize={toggle}
            onClose={() => ctl.closeTab(active.id)}
            compose={compose?.id === active.id ? compose : undefined}
            onReturn={onReturn}
          />
        ) : null}
      </div>
    </section>
  );
}
