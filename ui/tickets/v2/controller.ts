// The keyboard ticket workspace's state and requests, apart from React so the
// timing rules (debounces, sequences, polling, snooze ends) run under fake timers.
import { tickets } from '../ticketsService';
import { type TenantAnswer } from '../api';
import { type TicketHubMessage } from '../hub/hub';
import { coalescer } from '../../shell/coalesce';
import { emptyCfRow, emptyConditions, type Conditions } from '../list/model';
import { LIVE_MAX_WAIT_MS, SILENT_DEBOUNCE_MS, TicketPagesController, type MainLoad, type PageAnswer } from '../pagesController';
import type { Ticket } from '../ticket';
import {
  PAGE_SIZE,
  NO_QUICK_FILTERS,
  addTab,
  applyMessageInPlace,
  closeTab,
  closeUnpinned,
  dropEnded,
  emptyV2Counts,
  normalizeRow,
  normalizeRows,
  readV2Counts,
  rowOfTab,
  shownRows,
  tabOf,
  togglePin,
  toggleStar,
  v2Filter,
  type Grouping,
  type QuickFilters,
  type V2Counts,
  type V2FilterKey,
} from './model';
import { clampWidth, restoreWorkspace, storeWorkspace, type View, type Workspace } from './state';

export const SNOOZE_SWEEP_MS = 30_000;

export interface V2State extends Workspace {
  rows: Ticket[];
  total: number;
  totalPages: number;
  loading: boolean;
  counts: V2Counts;
  searchText: string;
  conditions: Conditions;
  quick: QuickFilters;
  selecting: boolean;
  selected: string[];
  /** The ticket shown in the pane; the active tab's row. */
  paneTicket: Ticket | null;
  /** Bumped whenever the board must load again. */
  boardKey: number;
  /** Bumped whenever the pane's ticket must load again (after an edit). */
  paneKey: number;
  /** The time shown rows are worked out at; moved by the snooze sweep. */
  now: number;
  advancedOpen: boolean;
}

const WORKSPACE_KEYS = ['tabs', 'active', 'filter', 'page', 'view', 'group', 'snoozed', 'sidebarCollapsed', 'listWidth'] as const;

export interface V2Deps {
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  now?: () => number;
}

export class TicketsV2Controller extends TicketPagesController<V2State> {
  private sweepTimer: ReturnType<typeof setInterval> | undefined;
  // The board reloads once per burst of live changes, and only while it is shown.
  private boardRun = coalescer(
    () => {
      if (this.state.view === 'kanban') this.set({ boardKey: this.state.boardKey + 1 });
    },
    SILENT_DEBOUNCE_MS,
    LIVE_MAX_WAIT_MS,
  );
  private readonly storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

  constructor(nick: string, deps: V2Deps = {}) {
    const storage = deps.storage ?? localStorage;
    const clock = deps.now ?? Date.now;
    const now = clock();
    super(
      nick,
      {
        ...restoreWorkspace(storage, now),
        rows: [],
        total: 0,
        totalPages: 1,
        loading: true,
        counts: emptyV2Counts(),
        searchText: '',
        conditions: emptyConditions(),
        quick: NO_QUICK_FILTERS,
        selecting: false,
        selected: [],
        paneTicket: null,
        boardKey: 0,
        paneKey: 0,
        now,
        advancedOpen: false,
      },
      { pageSize: PAGE_SIZE, clock },
    );
    this.storage = storage;
  }

  // The workspace's choices are kept across restarts whenever one of them changes.
  protected override settle(next: V2State, before: V2State): V2State {
    if (WORKSPACE_KEYS.some((k) => before[k] !== next[k])) storeWorkspace(this.storage, next);
    return next;
  }

  /** The rows on view: loaded, not snoozed, matching the quick filters. */
  shown(): Ticket[] {
    return shownRows(this.state.rows, this.state.snoozed, this.state.quick, this.state.now);
  }

  // ---- life cycle -------------------------------------------------------------

  override start(): void {
    if (this.running) return;
    super.start();
    this.sweepTimer = setInterval(() => this.sweepSnoozes(), SNOOZE_SWEEP_MS);
  }

  protected firstLoads(): void {
    void this.mainLoad(this.state.page, true);
    void this.loadCounts();
  }

  override stop(): void {
    clearInterval(this.sweepTimer);
    this.sweepTimer = undefined;
    this.boardRun.cancel();
    super.stop();
  }

  /** Ended snoozes go, and their tickets come back into view. */
  sweepSnoozes(): void {
    const now = this.clock();
    this.set({ snoozed: dropEnded(this.state.snoozed, now), now });
  }

  // ---- requests -----------------------------------------------------------------

  // The workspace never sends an assignee condition.
  protected override requestConditions(): Conditions {
    return { ...this.state.conditions, assigneeId: '' };
  }

  protected override silentAllowed(): boolean {
    return !this.mainInFlight && !this.searching;
  }

  protected async fetchPage(page: number, signal: AbortSignal): Promise<PageAnswer> {
    const answer: TenantAnswer = await tickets.list(this.nick, v2Filter(this.state.filter).filterType, page, PAGE_SIZE, this.advancedParams(), { signal });
    const got = this.readPage(answer, normalizeRows);
    return { rows: got.rows, total: got.total, totalPages: got.totalPages };
  }

  /** A page load: the rows go first (nothing is cached), then the answer fills them. */
  protected startMain(page: number, entry: boolean): MainLoad {
    this.set({ page, rows: [], loading: true });
    return {
      loaded: (got) => {
        this.showPage(got);
        this.remember(got);
        if (entry) this.selectRestoredTab();
        else this.refreshCurrent();
      },
      failed: () => {
        if (entry) this.selectRestoredTab();
      },
    };
  }

  /** On entry the remembered tab is selected: its loaded row, else one made of the tab. */
  private selectRestoredTab(): void {
    const tab = this.state.tabs.find((t) => t.id === this.state.active);
    if (!tab) return;
    this.set({ paneTicket: this.state.rows.find((r) => r.id === tab.id) ?? rowOfTab(tab) });
  }

  /** The pane's ticket follows fresher copies of its row. */
  private refreshCurrent(): void {
    const c = this.state.paneTicket;
    if (!c) return;
    const row = this.state.rows.find((r) => r.id === c.id);
    if (row && row !== c) this.set({ paneTicket: row });
  }

  protected silentLoaded(got: PageAnswer): void {
    this.showPage(got);
    this.remember(got);
    this.refreshCurrent();
  }

  protected startSearch(page: number) {
    this.set({ loading: true, rows: [], page });
    return { filterType: v2Filter(this.state.filter).filterType, rows: normalizeRows };
  }

  protected refreshLoaded(got: PageAnswer): void {
    this.showPage(got);
    this.refreshCurrent();
  }

  protected readCounts(body: unknown): V2Counts {
    return readV2Counts(body);
  }

  // ---- filters, search, pages ----------------------------------------------------

  chooseFilter(key: V2FilterKey): void {
    this.set({
      filter: key,
      page: 1,
      selecting: false,
      selected: [],
      quick: { ...this.state.quick, priority: '', status: '' },
      boardKey: this.state.boardKey + 1,
    });
    this.reload(1);
    this.startRefresh();
  }

  next(): void {
    if (this.state.page < this.state.totalPages) this.reload(this.state.page + 1);
  }

  prev(): void {
    if (this.state.page > 1) this.reload(this.state.page - 1);
  }

  applyConditions(next: Conditions): void {
    this.setConditions({ ...next, assigneeId: '' }, { advancedOpen: false, boardKey: this.state.boardKey + 1 });
    this.reload(1);
  }

  clearConditions(): void {
    this.setConditions({ ...emptyConditions(), cfRows: [emptyCfRow()] }, { advancedOpen: false, boardKey: this.state.boardKey + 1 });
    this.reload(1);
  }

  /** After an edit, a bulk change or a board move: the page, the board and the pane are stale. */
  changed(): void {
    this.set({ boardKey: this.state.boardKey + 1, paneKey: this.state.paneKey + 1 });
    this.requestCounts();
    this.reload();
  }

  // ---- the screen's choices ----------------------------------------------------------

  setView(view: View): void {
    this.set({ view });
  }

  setGroup(group: Grouping): void {
    this.set({ group });
  }

  setQuick(patch: Partial<QuickFilters>): void {
    this.set({ quick: { ...this.state.quick, ...patch } });
  }

  toggleSidebar(): void {
    this.set({ sidebarCollapsed: !this.state.sidebarCollapsed });
  }

  setListWidth(width: number): void {
    this.set({ listWidth: clampWidth(width) });
  }

  // ---- opening and tabs -----------------------------------------------------------------

  open(t: Ticket, background = false): void {
    const tabs = addTab(this.state.tabs, tabOf(t));
    if (background) {
      this.set({ tabs });
      return;
    }
    let rows = this.state.rows;
    let current = t;
    if (t.unread_count > 0) {
      current = { ...t, unread_count: 0 };
      rows = rows.map((r) => (r.id === t.id ? current : r));
      tickets.markAsRead(this.nick, t.id).catch((error: unknown) => console.error('[API] markAsRead error:', error));
    }
    // The pane shows beside the list only: opening from any other view goes to the split.
    const view: View = 'split';
    this.set({ tabs, active: t.id, paneTicket: current, rows, view });
  }

  activateTab(id: string): void {
    const tab = this.state.tabs.find((t) => t.id === id);
    if (!tab) return;
    this.open(this.state.rows.find((r) => r.id === id) ?? rowOfTab(tab));
  }

  closeTab(id: string): void {
    this.applyTabs(closeTab(this.state.tabs, this.state.active, id));
  }

  closeActiveTab(): void {
    if (this.state.active) this.closeTab(this.state.active);
  }

  closeUnpinned(): void {
    this.applyTabs(closeUnpinned(this.state.tabs, this.state.active));
  }

  private applyTabs({ tabs, active }: { tabs: Workspace['tabs']; active: string | null }): void {
    if (active === this.state.active) {
      this.set({ tabs });
      return;
    }
    const tab = tabs.find((t) => t.id === active);
    if (!tab) {
      // Nothing left to show: the pane empties and a split returns to the list.
      this.set({ tabs, active: null, paneTicket: null, view: this.state.view === 'split' ? 'list' : this.state.view });
      return;
    }
    this.set({ tabs });
    this.activateTab(tab.id);
  }

  togglePin(id: string): void {
    this.set({ tabs: togglePin(this.state.tabs, id) });
  }

  toggleStar(id: string): void {
    this.set({ tabs: toggleStar(this.state.tabs, id) });
  }

  // ---- snoozing -------------------------------------------------------------------------

  snooze(id: string, minutes: number): void {
    const now = this.clock();
    this.set({ snoozed: { ...dropEnded(this.state.snoozed, now), [id]: now + minutes * 60_000 }, now, selected: this.state.selected.filter((s) => s !== id) });
  }

  // ---- bulk selection ---------------------------------------------------------------------

  startSelecting(): void {
    this.set({ selecting: true });
  }

  toggleSelected(id: string): void {
    const on = this.state.selected.includes(id);
    this.set({ selecting: true, selected: on ? this.state.selected.filter((s) => s !== id) : [...this.state.selected, id] });
  }

  selectAll(): void {
    this.set({ selecting: true, selected: this.shown().map((t) => t.id) });
  }

  clearSelection(): void {
    this.set({ selecting: false, selected: [] });
  }

  // ---- live events --------------------------------------------------------------------------

  protected onTicketEvent(type: string, data: TicketHubMessage['data'], message: TicketHubMessage): void {
    switch (type) {
      case 'NEW_TICKET':
        this.requestCounts();
        if (['Recently', 'New', 'MyTickets'].includes(this.state.filter)) {
          if (this.state.page === 1) this.silentRun.schedule();
          else this.reload();
          this.boardRun.schedule();
        }
        return;
      case 'TICKET_STATUS': {
        if (data.id == null) return;
        const id = String(data.id);
        this.requestCounts();
        this.boardRun.schedule();
        // The event's status name wins over whichever spelling the row arrived with.
        const name = data.status_name ?? data.ticket_status_name;
        const merge = (r: Ticket) => normalizeRow({ ...r, ...data, id: r.id, ...(name !== undefined ? { status_name: name } : {}) });
        if (this.state.rows.some((r) => r.id === id)) {
          const rows = this.state.rows.map((r) => (r.id === id ? merge(r) : r));
          this.set({ rows });
          this.refreshCurrent();
        }
        return;
      }
      case 'NEW_MESSAGE':
      case 'UNREAD_COUNT': {
        this.requestCounts();
        if (data.ticket_id == null || data.ticket_id === '') return;
        const rows = applyMessageInPlace(this.state.rows, data, message.is_own_message === true, new Date(this.clock()).toISOString());
        if (rows) this.set({ rows });
        return;
      }
      default:
    }
  }
}
