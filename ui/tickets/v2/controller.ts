// The keyboard ticket workspace's state and requests, apart from React so the
// timing rules (debounces, sequences, polling, snooze ends) run under fake timers.
import { tickets } from '../ticketsService';
import { type TenantAnswer } from '../api';
import { hubConnected, type TicketHubMessage } from '../hub/hub';
import { followLive, hubSeenNow } from '../hub/followLive';
import { isAbort, listItems, listPagination, optionalNumber } from '../../session';
import { coalescer } from '../../shell/coalesce';
import { SnapshotStore } from '../../shell/store';
import { conditionParams, emptyCfRow, emptyConditions, firstActivity, type Conditions } from '../list/model';
import { COUNTS_DEBOUNCE_MS, LIVE_MAX_WAIT_MS, REFRESH_HUB_MS, REFRESH_TICK_MS, SEARCH_DELAY_MS, SILENT_DEBOUNCE_MS } from '../list/controller';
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

type Kind = 'main' | 'silent' | 'refresh' | 'search';

interface PageAnswer {
  rows: Ticket[];
  total: number;
  totalPages: number;
}

const WORKSPACE_KEYS = ['tabs', 'active', 'filter', 'page', 'view', 'group', 'snoozed', 'sidebarCollapsed', 'listWidth'] as const;

export interface V2Deps {
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  now?: () => number;
}

export class TicketsV2Controller extends SnapshotStore<V2State> {
  private controllers: Partial<Record<Kind, AbortController>> = {};
  private seq = { main: 0, silent: 0, search: 0 };
  private mainInFlight = false;
  private searchTimer: ReturnType<typeof setTimeout> | undefined;
  private refreshTimer: ReturnType<typeof setInterval> | undefined;
  private sweepTimer: ReturnType<typeof setInterval> | undefined;
  private countsRun = coalescer(() => void this.loadCounts(), COUNTS_DEBOUNCE_MS, LIVE_MAX_WAIT_MS);
  private silentRun = coalescer(
    () => {
      if (this.state.page === 1) void this.silentReload();
    },
    SILENT_DEBOUNCE_MS,
    LIVE_MAX_WAIT_MS,
  );
  // The board reloads once per burst of live changes, and only while it is shown.
  private boardRun = coalescer(
    () => {
      if (this.state.view === 'kanban') this.set({ boardKey: this.state.boardKey + 1 });
    },
    SILENT_DEBOUNCE_MS,
    LIVE_MAX_WAIT_MS,
  );
  private params: URLSearchParams | null = null;
  private baseline: { total?: number; time?: string } = {};
  private lastRefresh = 0;
  private hubSeen = hubSeenNow();
  private cleanups: Array<() => void> = [];
  private running = false;
  private readonly storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  private readonly clock: () => number;

  constructor(
    readonly nick: string,
    deps: V2Deps = {},
  ) {
    const storage = deps.storage ?? localStorage;
    const clock = deps.now ?? Date.now;
    const now = clock();
    super({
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
    });
    this.storage = storage;
    this.clock = clock;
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

  start(): void {
    if (this.running) return;
    this.running = true;
    this.lastRefresh = this.clock();
    void this.mainLoad(this.state.page, true);
    void this.loadCounts();
    this.cleanups.push(
      ...followLive(
        this.hubSeen,
        (m) => this.onHubMessage(m),
        () => void this.refresh(),
      ),
    );
    this.startRefresh();
    this.sweepTimer = setInterval(() => this.sweepSnoozes(), SNOOZE_SWEEP_MS);
  }

  stop(): void {
    this.running = false;
    for (const c of this.cleanups.splice(0)) c();
    clearInterval(this.refreshTimer);
    clearInterval(this.sweepTimer);
    clearTimeout(this.searchTimer);
    this.refreshTimer = this.sweepTimer = this.searchTimer = undefined;
    this.countsRun.cancel();
    this.silentRun.cancel();
    this.boardRun.cancel();
    for (const k of Object.keys(this.controllers) as Kind[]) this.controllers[k]?.abort();
    this.controllers = {};
    this.mainInFlight = false;
  }

  private startRefresh(): void {
    clearInterval(this.refreshTimer);
    this.lastRefresh = this.clock();
    this.refreshTimer = setInterval(() => this.tick(), REFRESH_TICK_MS);
  }

  private tick(): void {
    if (document.visibilityState === 'hidden') return;
    const wait = hubConnected.get() ? REFRESH_HUB_MS : REFRESH_TICK_MS;
    if (this.clock() - this.lastRefresh >= wait) void this.refresh();
  }

  /** Ended snoozes go, and their tickets come back into view. */
  sweepSnoozes(): void {
    const now = this.clock();
    this.set({ snoozed: dropEnded(this.state.snoozed, now), now });
  }

  // ---- requests -----------------------------------------------------------------

  private abort(kind: Kind): AbortSignal {
    this.controllers[kind]?.abort();
    const c = new AbortController();
    this.controllers[kind] = c;
    return c.signal;
  }

  advancedParams(): URLSearchParams {
    this.params ??= conditionParams({ ...this.state.conditions, assigneeId: '' });
    return this.params;
  }

  get advancedActive(): boolean {
    return this.advancedParams().toString() !== '';
  }

  private get searching(): boolean {
    return this.state.searchText.trim() !== '';
  }

  private async fetchPage(page: number, signal: AbortSignal): Promise<PageAnswer> {
    const answer: TenantAnswer = await tickets.list(this.nick, v2Filter(this.state.filter).filterType, page, PAGE_SIZE, this.advancedParams(), { signal });
    if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
    const p = listPagination(answer.body) ?? {};
    const total = optionalNumber(p.total) ?? 0;
    const given = optionalNumber(p.totalPages) ?? optionalNumber((p as Record<string, unknown>).total_pages);
    return { rows: normalizeRows(listItems(answer.body)), total, totalPages: Math.max(1, given ?? Math.ceil(total / PAGE_SIZE)) };
  }

  /** A page load: the rows go first (nothing is cached), then the answer fills them. */
  async mainLoad(page = this.state.page, entry = false): Promise<void> {
    const seq = ++this.seq.main;
    this.set({ page, rows: [], loading: true });
    const signal = this.abort('main');
    this.mainInFlight = true;
    try {
      const got = await this.fetchPage(page, signal);
      if (signal.aborted || seq !== this.seq.main) return;
      this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages });
      this.baseline = { total: got.total, time: firstActivity(got.rows) };
      if (entry) this.selectRestoredTab();
      else this.refreshCurrent();
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
      if (entry && !signal.aborted) this.selectRestoredTab();
    } finally {
      if (seq === this.seq.main) {
        this.mainInFlight = false;
        this.set({ loading: false });
      }
    }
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

  async silentReload(): Promise<void> {
    if (this.mainInFlight || this.searching) return;
    const seq = ++this.seq.silent;
    const signal = this.abort('silent');
    try {
      const got = await this.fetchPage(1, signal);
      if (signal.aborted || seq !== this.seq.silent || this.mainInFlight || this.searching || this.state.page !== 1) return;
      this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages });
      this.baseline = { total: got.total, time: firstActivity(got.rows) };
      this.refreshCurrent();
    } catch (error) {
      if (!isAbort(error)) console.error('[WS] Silent fetch failed:', error);
    }
  }

  async runSearch(page = 1): Promise<void> {
    const text = this.state.searchText;
    const seq = ++this.seq.search;
    const signal = this.abort('search');
    this.set({ loading: true, rows: [], page });
    try {
      const answer = await tickets.search(this.nick, text, v2Filter(this.state.filter).filterType, page, PAGE_SIZE, this.advancedParams(), { signal });
      if (signal.aborted || seq !== this.seq.search) return;
      if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
      const p = listPagination(answer.body) ?? {};
      const total = optionalNumber(p.total) ?? this.state.total;
      const totalPages = optionalNumber(p.totalPages) ?? optionalNumber((p as Record<string, unknown>).total_pages) ?? this.state.totalPages;
      this.set({ rows: normalizeRows(listItems(answer.body)), total, totalPages: Math.max(1, totalPages) });
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchSearchedTickets error:', error);
    } finally {
      if (seq === this.seq.search) this.set({ loading: false });
    }
  }

  async refresh(): Promise<void> {
    if (!this.running || this.mainInFlight) return;
    this.lastRefresh = this.clock();
    const signal = this.abort('refresh');
    try {
      const got = await this.fetchPage(1, signal);
      if (signal.aborted) return;
      const time = firstActivity(got.rows);
      const changed = got.total !== this.baseline.total || (time !== undefined && this.baseline.time !== undefined && time !== this.baseline.time);
      if (changed) {
        this.requestCounts();
        if (this.state.page === 1 && !this.searching && !this.mainInFlight) {
          this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages });
          this.refreshCurrent();
        }
      }
      this.baseline.total = got.total;
      if (this.baseline.time === undefined) this.baseline.time = time;
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
    }
  }

  async loadCounts(): Promise<void> {
    try {
      const answer = await tickets.counts(this.nick);
      if (answer.success) this.set({ counts: readV2Counts(answer.body) });
    } catch (error) {
      console.error('[API] fetchTicketCounts error:', error);
    }
  }

  requestCounts(): void {
    this.countsRun.schedule();
  }

  reload(page = this.state.page): void {
    if (this.searching) void this.runSearch(page);
    else void this.mainLoad(page);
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

  setSearchText(text: string): void {
    this.set({ searchText: text });
    clearTimeout(this.searchTimer);
    if (text === '') this.controllers.search?.abort();
    this.searchTimer = setTimeout(() => {
      this.searchTimer = undefined;
      if (text.trim() !== '') void this.runSearch(1);
      else void this.mainLoad(1);
    }, SEARCH_DELAY_MS);
  }

  setAdvancedOpen(open: boolean): void {
    this.set({ advancedOpen: open });
  }

  applyConditions(next: Conditions): void {
    this.params = null;
    this.set({ conditions: { ...next, assigneeId: '' }, advancedOpen: false, boardKey: this.state.boardKey + 1 });
    this.reload(1);
  }

  clearConditions(): void {
    this.params = null;
    this.set({ conditions: { ...emptyConditions(), cfRows: [emptyCfRow()] }, advancedOpen: false, boardKey: this.state.boardKey + 1 });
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

  onHubMessage(message: TicketHubMessage): void {
    if (!message || typeof message.type !== 'string' || message.type === '') return;
    const data = message.data ?? {};
    switch (message.type) {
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
      case 'MARK_AS_READ': {
        if (data.ticket_id == null) return;
        const id = String(data.ticket_id);
        if (this.state.rows.some((r) => r.id === id && r.unread_count !== 0)) {
          this.set({ rows: this.state.rows.map((r) => (r.id === id ? { ...r, unread_count: 0 } : r)) });
        }
        return;
      }
      default:
    }
  }
}
