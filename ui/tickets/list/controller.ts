// The ticket list's state and its requests, apart from React so that the
// timing rules (debounces, sequences, aborts, polling) can be driven and
// measured with fake timers.
import { effectiveTicketFilter, readTicketCounts, ticketFilter, type TicketCounts, type TicketFilterKey } from '../filters';
import { normalizeTickets, type Ticket } from '../ticket';
import { tickets } from '../ticketsService';
import { type TenantAnswer } from '../api';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { dispatchMarkAsRead, type TicketHubMessage } from '../hub/hub';
import { answerMessage, getMyPermissions, isAllowed, listItems } from '../../session';
import { pageGates } from '../../shell/permissions';
import { announce } from '../../shell/notifications/store';
import { TicketPagesController, type MainLoad, type PageAnswer } from '../pagesController';
import { PAGE_SIZE, applyMessageEvent, cacheKey, differsFromUrl, emptyCfRow, emptyConditions, readUrl, visibleRows, writeUrl, type Conditions } from './model';

export { COUNTS_DEBOUNCE_MS, LIVE_MAX_WAIT_MS, REFRESH_HUB_MS, REFRESH_TICK_MS, SEARCH_DELAY_MS, SILENT_DEBOUNCE_MS } from '../pagesController';
export const FILTER_SWITCH_DELAY_MS = 80;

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

const emptyCounts = (): TicketCounts => readTicketCounts({});

export class TicketListController extends TicketPagesController<ListState> {
  private filterTimer: ReturnType<typeof setTimeout> | undefined;
  private cache = new Map<string, PageAnswer>();
  private ownWrites = new Set<string>();

  constructor(
    nick: string,
    private readonly url: UrlPort,
  ) {
    const view = readUrl(url.read());
    super(
      nick,
      {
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
      },
      { pageSize: PAGE_SIZE },
    );
  }

  // An empty list closes every tab beside it.
  protected override settle(next: ListState): ListState {
    return next.rows.length === 0 && next.tabs.length > 0 && !next.loading ? { ...next, tabs: [], activeTab: null } : next;
  }

  // ---- life cycle -------------------------------------------------------------

  protected firstLoads(): void {
    void this.mainLoad();
    void this.loadCounts();
    void this.checkPermission();
  }

  override stop(): void {
    clearTimeout(this.filterTimer);
    this.filterTimer = undefined;
    super.stop();
  }

  // ---- helpers ------------------------------------------------------------------

  /** The filter requests use: organization-wide ones fall back once the check said no. */
  private filterKey(): TicketFilterKey {
    return effectiveTicketFilter(this.state.filter, this.state.canSeeOrganization).key;
  }

  private key(page: number): string {
    return cacheKey(this.filterKey(), page, this.advancedParams());
  }

  /** The request and the rows it gives; null when the answer is unusable. */
  protected async fetchPage(page: number, signal: AbortSignal): Promise<PageAnswer | null> {
    const filter = this.filterKey();
    const params = this.advancedParams();
    const useUnread = filter === 'Unread' && params.toString() === '';
    const answer: TenantAnswer = useUnread
      ? await tickets.unread(this.nick, page, PAGE_SIZE, { signal })
      : await tickets.list(this.nick, ticketFilter(filter).filterType, page, PAGE_SIZE, params, { signal });
    if (useUnread && answer.body.success !== true) return null;
    const got = this.readPage(answer, (items) => visibleRows(normalizeTickets(items), filter), useUnread ? 1 : undefined);
    return useUnread ? { ...got, page: undefined } : got;
  }

  /** A page seen before is shown at once (dimmed while it reloads); otherwise skeleton rows. */
  private showCachedOrSkeleton(page: number): void {
    const cached = this.cache.get(this.key(page));
    if (cached) this.set({ page, rows: cached.rows, total: cached.total, totalPages: cached.totalPages, refreshing: true, loading: false });
    else this.set({ page, loading: true, refreshing: false, rows: [] });
  }

  // ---- what the shared requests show ---------------------------------------------------

  protected startMain(page: number): MainLoad {
    const key = this.key(page);
    this.showCachedOrSkeleton(page);
    return {
      loaded: (got) => {
        const shownPage = got.page !== undefined && got.page >= 1 ? got.page : page;
        this.cache.set(key, got);
        this.set({ rows: got.rows, total: got.total, totalPages: got.totalPages, page: shownPage });
        this.remember(got);
      },
    };
  }

  protected override mainEnded(): void {
    this.set({ loading: false, refreshing: false });
  }

  protected silentLoaded(got: PageAnswer, page: number): void {
    this.cache.set(this.key(page), got);
    const before = this.state.rows.map((r) => `${r.id} ${r.activity_at ?? ''}`).join('|');
    this.showPage(got);
    this.remember(got);
    // Only a list that changed under the reader is worth saying.
    if (got.rows.map((r) => `${r.id} ${r.activity_at ?? ''}`).join('|') !== before) announce('Ticket list updated');
  }

  protected startSearch(page: number) {
    this.set({ loading: true, refreshing: false, page });
    const filter = this.filterKey();
    return { filterType: ticketFilter(filter).filterType || 'recently', rows: (items: unknown[]) => visibleRows(normalizeTickets(items), filter) };
  }

  protected refreshLoaded(got: PageAnswer): void {
    this.cache.set(this.key(1), got);
    this.showPage(got);
  }

  protected readCounts(body: unknown): TicketCounts {
    return readTicketCounts(body);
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
    clearTimeout(this.filterTimer);
    this.filterTimer = setTimeout(() => {
      this.filterTimer = undefined;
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

  protected override searchSettled(): void {
    this.set({ page: 1 });
    this.writeUrl(true);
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

  protected onTicketEvent(type: string, data: TicketHubMessage['data'], message: TicketHubMessage): void {
    switch (type) {
      case 'NEW_TICKET':
        this.requestCounts();
        this.cache.delete(this.key(1));
        if (this.state.page === 1) this.silentRun.schedule();
        else this.backToFirstPage();
        return;
      case 'TICKET_STATUS':
        if (data.id == null) return;
        this.requestCounts();
        this.cache.delete(this.key(this.state.page));
        this.silentRun.schedule();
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
        this.silentRun.schedule();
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
