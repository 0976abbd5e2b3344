// The ticket list's state and its requests, apart from React so that the
// timing rules (debounces, sequences, aborts, polling) can be driven and
// measured with fake timers.
import { effectiveTicketFilter, readTicketCounts, ticketFilter, type TicketCounts, type TicketFilterKey } from '../filters';
import { normalizeTickets, type Ticket } from '../ticket';
import { tickets } from '../ticketsService';
import { type TenantAnswer } from '../api';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { dispatchMarkAsRead, hubConnected, type TicketHubMessage } from '../hub/hub';
import { followLive, hubSeenNow } from '../hub/followLive';
import { answerMessage, getMyPermissions, isAbort, isAllowed, listItems, listPagination, optionalNumber } from '../../session';
import { coalescer } from '../../shell/coalesce';
import { SnapshotStore } from '../../shell/store';
import { pageGates } from '../../shell/permissions';
import { announce } from '../../shell/notifications/store';
import {
  PAGE_SIZE,
  applyMessageEvent,
  cacheKey,
  conditionParams,
  differsFromUrl,
  emptyCfRow,
  emptyConditions,
  firstActivity,
  readUrl,
  visibleRows,
  writeUrl,
  type Conditions,
} from './model';

export const SEARCH_DELAY_MS = 350;
export const COUNTS_DEBOUNCE_MS = 800;
export const SILENT_DEBOUNCE_MS = 300;
/** While events keep coming, the counts and page 1 still refresh this often. */
export const LIVE_MAX_WAIT_MS = 3000;
export const FILTER_SWITCH_DELAY_MS = 80;
export const REFRESH_TICK_MS = 15_000;
export const REFRESH_HUB_MS = 60_000;

export interface Tab {
  id: string;
  number: string;
  title: string;
}

export interface ListState {
  filter: TicketFilterKey;
  page: number;
  conditions: Conditions;
  rows: Ticket[];
  total: number;
  totalPages: number;
  /** Skeleton rows: loading with nothing cached. */
  loading: boolean;
  /** A cached page is shown while its fresh copy loads. */
  refreshing: boolean;
  counts: TicketCounts;
  /** Whether the organization-wide filters are offered; undefined until the check answers. */
  canSeeOrganization: boolean | undefined;
  searchText: string;
  advancedOpen: boolean;
  tabs: Tab[];
  activeTab: string | null;
}

/** How the screen reads and writes its address. */
export interface UrlPort {
  read(): string;
  write(search: string, replace: boolean): void;
  /** Tells the port the address it now shows. */
  seen?(search: string): void;
}

type Kind = 'main' | 'silent' | 'refresh' | 'search';

interface PageAnswer {
  rows: Ticket[];
  total: number;
  totalPages: number;
  page?: number;
}

const emptyCounts = (): TicketCounts => readTicketCounts({});

export class TicketListController extends SnapshotStore<ListState> {
  private controllers: Partial<Record<Kind, AbortController>> = {};
  private seq = { main: 0, silent: 0, search: 0 };
  private mainInFlight = false;
  private timers = { search: undefined as Timer, filter: undefined as Timer };
  private countsRun = coalescer(() => void this.loadCounts(), COUNTS_DEBOUNCE_MS, LIVE_MAX_WAIT_MS);
  private silentRun = coalescer(
    () => {
      if (this.state.page === 1) void this.silentReload(1);
    },
    SILENT_DEBOUNCE_MS,
    LIVE_MAX_WAIT_MS,
  );
  private interval: ReturnType<typeof setInterval> | undefined;
  private cache = new Map<string, PageAnswer>();
  private params: URLSearchParams | null = null;
  private baseline: { total?: number; time?: string } = {};
  private lastRefresh = 0;
  private hubSeen = hubSeenNow();
  private ownWrites = new Set<string>();
  private cleanups: Array<() => void> = [];
  private running = false;

  constructor(
    readonly nick: string,
    private readonly url: UrlPort,
  ) {
    const view = readUrl(url.read());
    super({
      filter: view.filter,
      page: view.page,
      conditions: { ...emptyConditions(), ...pick(view) },
      rows: [],
      total: 0,
      totalPages: 1,
      loading: true,
      refreshing: false,
      counts: emptyCounts(),
      canSeeOrganization: undefined,
      searchText: '',
      advancedOpen: view.opensAdvanced,
      tabs: [],
      activeTab: null,
    });
  }

  // An empty list closes every tab beside it.
  protected override settle(next: ListState): ListState {
    return next.rows.length === 0 && next.tabs.length > 0 && !next.loading ? { ...next, tabs: [], activeTab: null } : next;
  }

  // ---- life cycle -------------------------------------------------------------

  start(): void {
    if (this.running) return;
    this.running = true;
    this.lastRefresh = Date.now();
    void this.mainLoad();
    void this.loadCounts();
    void this.checkPermission();
    this.cleanups.push(
      ...followLive(
        this.hubSeen,
        (m) => this.onHubMessage(m),
        () => void this.refresh(),
      ),
    );
    this.interval = setInterval(() => this.tick(), REFRESH_TICK_MS);
  }

  stop(): void {
    this.running = false;
    for (const c of this.cleanups.splice(0)) c();
    if (this.interval !== undefined) clearInterval(this.interval);
    this.interval = undefined;
    for (const k of Object.keys(this.timers) as Array<keyof typeof this.timers>) {
      clearTimeout(this.timers[k]);
      this.timers[k] = undefined;
    }
    this.countsRun.cancel();
    this.silentRun.cancel();
    this.abortAll();
    this.mainInFlight = false;
  }

  // ---- helpers ------------------------------------------------------------------

  private abort(kind: Kind): AbortSignal {
    this.controllers[kind]?.abort();
    const c = new AbortController();
    this.controllers[kind] = c;
    return c.signal;
  }

  private abortAll(): void {
    for (const k of ['main', 'silent', 'refresh', 'search'] as Kind[]) {
      this.controllers[k]?.abort();
      delete this.controllers[k];
    }
  }

  /** The filter requests use: organization-wide ones fall back once the check said no. */
  private filterKey(): TicketFilterKey {
    return effectiveTicketFilter(this.state.filter, this.state.canSeeOrganization).key;
  }

  /** The advanced parameters, worked out once per change of conditions. */
  advancedParams(): URLSearchParams {
    if (!this.params) {
      this.params = conditionParams(this.state.conditions);
    }
    return this.params;
  }

  private setConditions(conditions: Conditions): void {
    this.params = null;
    this.set({ conditions });
  }

  private key(page: number): string {
    return cacheKey(this.filterKey(), page, this.advancedParams());
  }

  private get searching(): boolean {
    return this.state.searchText.trim() !== '';
  }

  /** Steps 4 and 5 of a load: the request and the rows it gives; null when the answer is unusable. */
  private async fetchPage(page: number, signal: AbortSignal): Promise<PageAnswer | null> {
    const filter = this.filterKey();
    const params = this.advancedParams();
    const useUnread = filter === 'Unread' && params.toString() === '';
    const answer: TenantAnswer = useUnread
      ? await tickets.unread(this.nick, page, PAGE_SIZE, { signal })
      : await tickets.list(this.nick, ticketFilter(filter).filterType, page, PAGE_SIZE, params, { signal });
    if (useUnread && answer.body.success !== true) return null;
    if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
    const p = listPagination(answer.body) ?? {};
    const total = optionalNumber(p.total) ?? 0;
    const given = optionalNumber(p.totalPages) ?? optionalNumber((p as Record<string, unknown>).total_pages);
    const totalPages = given ?? (useUnread ? 1 : Math.ceil(total / PAGE_SIZE));
    const rows = visibleRows(normalizeTickets(listItems(answer.body)), filter);
    return { rows, total, totalPages: Math.max(1, totalPages), page: useUnread ? undefined : optionalNumber(p.page) };
  }

  private remember(rows: Ticket[], total: number): void {
    this.baseline.total = total;
    this.baseline.time = firstActivity(rows);
  }

  /** A page seen before is shown at once (dimmed while it reloads); otherwise skeleton rows. */
  private showCachedOrSkeleton(page: number): void {
    const cached = this.cache.get(this.key(page));
    if (cached) this.set({ page, rows: cached.rows, total: cached.total, totalPages: cached.totalPages, refreshing: true, loading: false });
    else this.set({ page, loading: true, refreshing: false, rows: [] });
  }

  // ---- the four kinds of request ---------------------------------------------------

  async mainLoad(page = this.state.page): Promise<void> {
    const seq = ++this.seq.main;
    const key = this.key(page);
    this.showCachedOrSkeleton(page);
    const signal = this.abort('main');
    this.mainInFlight = true;
    try {
      const got = await this.fetchPage(page, signal);
      if (signal.aborted || seq !== this.seq.main || !got) return;
      const shownPage = got.page !== undefined && got.page >= 1 ? got.page : page;
      this.cache.set(key, got);
      this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages, page: shownPage });
      this.remember(got.rows, got.total);
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
    } finally {
      if (seq === this.seq.main) {
        this.mainInFlight = false;
        this.set({ loading: false, refreshing: false });
      }
    }
  }

  async silentReload(page: number): Promise<void> {
    if (this.mainInFlight) return;
    const seq = ++this.seq.silent;
    const signal = this.abort('silent');
    try {
      const got = await this.fetchPage(page, signal);
      if (signal.aborted || seq !== this.seq.silent || !got || this.mainInFlight || this.searching || this.state.page !== page) return;
      this.cache.set(this.key(page), got);
      const before = this.state.rows.map((r) => `${r.id} ${r.activity_at ?? ''}`).join('|');
      this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages });
      this.remember(got.rows, got.total);
      // Only a list that changed under the reader is worth saying.
      if (got.rows.map((r) => `${r.id} ${r.activity_at ?? ''}`).join('|') !== before) announce('Ticket list updated');
    } catch (error) {
      if (!isAbort(error)) console.error('[WS] Silent fetch failed:', error);
    }
  }

  async runSearch(page = 1): Promise<void> {
    const text = this.state.searchText;
    const seq = ++this.seq.search;
    const signal = this.abort('search');
    this.set({ loading: true, refreshing: false, page });
    try {
      const filter = this.filterKey();
      const answer = await tickets.search(this.nick, text, ticketFilter(filter).filterType || 'recently', page, PAGE_SIZE, this.advancedParams(), { signal });
      if (signal.aborted || seq !== this.seq.search) return;
      if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
      const p = listPagination(answer.body) ?? {};
      const total = optionalNumber(p.total) ?? this.state.total;
      const totalPages = optionalNumber(p.totalPages) ?? optionalNumber((p as Record<string, unknown>).total_pages) ?? this.state.totalPages;
      this.set({ rows: visibleRows(normalizeTickets(listItems(answer.body)), filter), total, totalPages: Math.max(1, totalPages) });
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchSearchedTickets error:', error);
    } finally {
      if (seq === this.seq.search) this.set({ loading: false });
    }
  }

  async refresh(): Promise<void> {
    if (!this.running || this.mainInFlight) return;
    this.lastRefresh = Date.now();
    const signal = this.abort('refresh');
    try {
      const got = await this.fetchPage(1, signal);
      if (signal.aborted || !got) return;
      const time = firstActivity(got.rows);
      const changed = got.total !== this.baseline.total || (time !== undefined && this.baseline.time !== undefined && time !== this.baseline.time);
      if (changed) {
        this.requestCounts();
        if (this.state.page === 1 && !this.searching && !this.mainInFlight) {
          this.cache.set(this.key(1), got);
          this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages });
        }
      }
      this.baseline.total = got.total;
      // Only a main or silent load moves a known baseline time.
      if (this.baseline.time === undefined) this.baseline.time = time;
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
    }
  }

  private tick(): void {
    if (document.visibilityState === 'hidden') return;
    const wait = hubConnected.get() ? REFRESH_HUB_MS : REFRESH_TICK_MS;
    if (Date.now() - this.lastRefresh >= wait) void this.refresh();
  }

  async loadCounts(): Promise<void> {
    try {
      const answer = await tickets.counts(this.nick);
      if (answer.success) this.set({ counts: readTicketCounts(answer.body) });
    } catch (error) {
      console.error('[API] fetchTicketCounts error:', error);
    }
  }

  private async checkPermission(): Promise<void> {
    let allowed = false;
    try {
      const answer = await getMyPermissions(this.nick);
      // Organization-wide filters go to those who may open the insights page.
      const { resource, action } = pageGates.insights;
      allowed = answer.success && isAllowed(answer.body.data ?? null, resource, action);
    } catch {
      allowed = false;
    }
    if (!this.running) return;
    const before = this.filterKey();
    this.set({ canSeeOrganization: allowed });
    if (!allowed && ticketFilter(this.state.filter).organizationWide) {
      this.set({ filter: this.filterKey() });
      this.writeUrl(true);
      if (before !== this.filterKey()) this.reload();
    }
  }

  // ---- debounces ----------------------------------------------------------------------

  requestCounts(): void {
    this.countsRun.schedule();
  }

  private requestSilentPage1(): void {
    this.silentRun.schedule();
  }

  /** The load the screen does on its own: the search while text is present, else the main load. */
  reload(page = this.state.page): void {
    if (this.searching) void this.runSearch(page);
    else void this.mainLoad(page);
  }

  // ---- the address ---------------------------------------------------------------------

  private writeUrl(replace: boolean, remove: readonly string[] = []): void {
    const next = writeUrl(this.url.read(), { filter: this.state.filter, page: this.state.page, statusIds: this.state.conditions.statusIds }, remove);
    this.ownWrites.add(next);
    this.url.write(next, replace);
  }

  /** The address changed; links from other screens are adopted, the screen's own writes are not. */
  urlChanged(search: string): void {
    this.url.seen?.(search);
    const normal = new URLSearchParams(search).toString();
    if (this.ownWrites.has(normal)) {
      this.ownWrites.delete(normal);
      return;
    }
    const view = readUrl(normal);
    const c = this.state.conditions;
    if (!differsFromUrl(view, { filter: this.state.filter, page: this.state.page, ...c })) return;
    this.setConditions({ ...c, ...pick(view) });
    this.set({ filter: view.filter, page: view.page, advancedOpen: this.state.advancedOpen || view.opensAdvanced });
    this.reload(view.page);
  }

  // ---- user actions -----------------------------------------------------------------------

  chooseFilter(key: TicketFilterKey): void {
    const c = this.state.conditions;
    // The SLA policy, statuses, field conditions, "My SLA breaches" and nearing stay.
    this.setConditions({ ...c, systemStatus: '', assigneeId: '', slaBreachedAll: false });
    this.set({ filter: key, page: 1 });
    this.writeUrl(false, ['system_status', 'assigned_agent_id', 'sla_breached', 'sla_nearing']);
    this.abortAll();
    this.mainInFlight = false;
    // Never the previous filter's rows under the new label while the switch waits.
    if (!this.searching) this.showCachedOrSkeleton(1);
    clearTimeout(this.timers.filter);
    this.timers.filter = setTimeout(() => {
      this.timers.filter = undefined;
      this.reload(1);
    }, FILTER_SWITCH_DELAY_MS);
  }

  goToPage(page: number): void {
    if (page < 1 || page > this.state.totalPages || page === this.state.page) return;
    this.set({ page });
    this.writeUrl(true);
    this.reload(page);
  }

  next(): void {
    this.goToPage(this.state.page + 1);
  }

  prev(): void {
    this.goToPage(this.state.page - 1);
  }

  setSearchText(text: string): void {
    this.set({ searchText: text });
    clearTimeout(this.timers.search);
    if (text === '') this.controllers.search?.abort();
    this.timers.search = setTimeout(() => {
      this.timers.search = undefined;
      this.set({ page: 1 });
      this.writeUrl(true);
      if (text.trim() !== '') void this.runSearch(1);
      else void this.mainLoad(1);
    }, SEARCH_DELAY_MS);
  }

  setAdvancedOpen(open: boolean): void {
    this.set({ advancedOpen: open });
  }

  applyConditions(next: Conditions): void {
    this.setConditions(next);
    this.cache.clear();
    this.set({ page: 1, advancedOpen: false });
    this.writeUrl(true);
    this.reload(1);
  }

  clearConditions(): void {
    this.setConditions({ ...emptyConditions(), cfRows: [emptyCfRow()] });
    this.cache.clear();
    this.set({ page: 1, advancedOpen: false });
    this.writeUrl(true);
    this.reload(1);
  }

  /** Whether any advanced condition narrows the list (the "On" mark). */
  get advancedActive(): boolean {
    return this.advancedParams().toString() !== '';
  }

  /** Unread handling shared by every way of opening a ticket. */
  private markRead(ticket: Ticket): void {
    const n = ticket.unread_count;
    if (n <= 0) return;
    const counts = { ...this.state.counts, Unread: Math.max(0, this.state.counts.Unread - n) };
    this.set({ counts, rows: this.state.rows.map((r) => (r.id === ticket.id ? { ...r, unread_count: 0 } : r)) });
    tickets.markAsRead(this.nick, ticket.id).catch((error: unknown) => console.error('[API] markAsRead error:', error));
    dispatchMarkAsRead(ticket.id);
  }

  openInTab(ticket: Ticket): void {
    this.markRead(ticket);
    const tabs = this.state.tabs.some((t) => t.id === ticket.id)
      ? this.state.tabs
      : [...this.state.tabs, { id: ticket.id, number: ticket.ticket_number ?? '', title: ticket.title ?? '' }];
    this.set({ tabs, activeTab: ticket.id });
  }

  /** Unread handling before the row menu's "Open" leaves for the ticket's page. */
  openFullPage(ticket: Ticket): void {
    this.markRead(ticket);
  }

  activateTab(id: string): void {
    if (this.state.tabs.some((t) => t.id === id)) this.set({ activeTab: id });
  }

  closeTab(id: string): void {
    const index = this.state.tabs.findIndex((t) => t.id === id);
    if (index < 0) return;
    const tabs = this.state.tabs.filter((t) => t.id !== id);
    let active = this.state.activeTab;
    if (active === id) active = tabs.length ? (tabs[index - 1] ?? tabs[0]).id : null;
    this.set({ tabs, activeTab: active });
  }

  /** The workspace's status in the Closed system state, read once. */
  private closedStatus: Promise<string | null> | null = null;

  private closedStatusId(): Promise<string | null> {
    this.closedStatus ??= ticketStatuses.list(this.nick, 1, 100).then(
      (a) => {
        const row = listItems(a.body).find((r) => String((r as Record<string, unknown>).system_status) === '4') as Record<string, unknown> | undefined;
        if (!row) this.closedStatus = null;
        return row ? String(row.id) : null;
      },
      (error: unknown) => {
        this.closedStatus = null;
        throw error;
      },
    );
    return this.closedStatus;
  }

  /** Assigns a ticket to the signed-in agent; answers the failure's text, or null once done. */
  async assignToMe(ticket: Ticket): Promise<string | null> {
    try {
      const a = await tickets.assignSelf(this.nick, ticket.id);
      if (!a.ok || a.body.success === false) return answerMessage(a, 'Failed to assign agent');
    } catch (error) {
      console.error('[API] assignSelf error:', error);
      return 'Failed to assign agent';
    }
    this.changed();
    return null;
  }

  /** Moves a ticket to the Closed status; answers the failure's text, or null once done. */
  async closeTicket(ticket: Ticket): Promise<string | null> {
    try {
      const status = await this.closedStatusId();
      if (!status) return 'No status is in the Closed state';
      const a = await tickets.updateStatus(this.nick, ticket.id, status);
      if (!a.ok || a.body.success === false) return answerMessage(a, 'Failed to update status');
    } catch (error) {
      console.error('[API] updateStatus error:', error);
      return 'Failed to update status';
    }
    this.changed();
    return null;
  }

  /** After a change made from the list: the page and counts again, the rows left on view meanwhile. */
  private changed(): void {
    this.requestCounts();
    // The rows on view stay (dimmed) while the page reloads, so the focused row is not lost to a skeleton.
    const key = this.key(this.state.page);
    if (!this.searching && !this.cache.has(key)) this.cache.set(key, { rows: this.state.rows, total: this.state.total, totalPages: this.state.totalPages });
    this.reload();
  }

  /** After an edit: the page is stale. */
  edited(): void {
    this.cache.delete(this.key(this.state.page));
    this.reload();
  }

  /** The list path with the current filter, page and statuses, for links back here. */
  listPath(): string {
    const search = writeUrl(this.url.read(), { filter: this.state.filter, page: this.state.page, statusIds: this.state.conditions.statusIds });
    return `/${encodeURIComponent(this.nick)}/tickets?${search}`;
  }

  // ---- live events ---------------------------------------------------------------------------

  onHubMessage(message: TicketHubMessage): void {
    if (!message || typeof message.type !== 'string' || message.type === '') return;
    const data = message.data ?? {};
    switch (message.type) {
      case 'NEW_TICKET':
        this.requestCounts();
        this.cache.delete(this.key(1));
        if (this.state.page === 1) this.requestSilentPage1();
        else this.backToFirstPage();
        return;
      case 'TICKET_STATUS':
        if (data.id == null) return;
        this.requestCounts();
        this.cache.delete(this.key(this.state.page));
        this.requestSilentPage1();
        return;
      case 'NEW_MESSAGE':
      case 'UNREAD_COUNT': {
        this.requestCounts();
        if (data.ticket_id == null || data.ticket_id === '') return;
        if (this.state.page !== 1) {
          this.backToFirstPage();
          return;
        }
        const moved = applyMessageEvent(this.state.rows, data, message.is_own_message === true, new Date().toISOString());
        if (moved) this.set({ rows: moved });
        this.requestSilentPage1();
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

  private backToFirstPage(): void {
    this.set({ page: 1 });
    this.writeUrl(true);
    this.reload(1);
  }
}

type Timer = ReturnType<typeof setTimeout> | undefined;

function pick(view: ReturnType<typeof readUrl>): Partial<Conditions> {
  return {
    statusIds: view.statusIds,
    systemStatus: view.systemStatus,
    assigneeId: view.assigneeId,
    slaNearing: view.slaNearing,
    slaNearingMinutes: view.slaNearingMinutes,
    mySlaBreaches: view.mySlaBreaches,
    slaBreachedAll: view.slaBreachedAll,
  };
}
