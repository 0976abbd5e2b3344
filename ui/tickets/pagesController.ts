// What the ticket list and the keyboard workspace share of their requests: four kinds of page
// load (main, silent, refresh, search), each aborting the one before it and numbered so that a
// late answer never lands over a newer one; the baseline the periodic refresh compares with; the
// counts; and the reloads live events ask for. Each screen keeps what it shows while a page loads
// and what it makes of an answer.
import { tickets } from './ticketsService';
import { type TenantAnswer } from './api';
import { hubConnected, type TicketHubMessage } from './hub/hub';
import { followLive, hubSeenNow } from './hub/followLive';
import { isAbort, listItems, listPagination, optionalNumber } from '../session';
import { coalescer } from '../shell/coalesce';
import { SnapshotStore } from '../shell/store';
import { conditionParams, firstActivity, type Conditions } from './list/model';
import type { Ticket } from './ticket';

export const SEARCH_DELAY_MS = 350;
export const COUNTS_DEBOUNCE_MS = 800;
export const SILENT_DEBOUNCE_MS = 300;
/** While events keep coming, the counts and page 1 still refresh this often. */
export const LIVE_MAX_WAIT_MS = 3000;
export const REFRESH_TICK_MS = 15_000;
export const REFRESH_HUB_MS = 60_000;

/** The part of a screen's state the shared requests read and write. */
export interface TicketPagesState {
  page: number;
  rows: Ticket[];
  total: number;
  totalPages: number;
  loading: boolean;
  searchText: string;
  conditions: Conditions;
  advancedOpen: boolean;
  counts: object;
}

export interface PageAnswer {
  rows: Ticket[];
  total: number;
  totalPages: number;
  /** The page the server says it answered, where it says so. */
  page?: number;
}

/** What a screen does with the answer of one main load, made when the load starts. */
export interface MainLoad {
  loaded(got: PageAnswer): void;
  /** The load failed (not aborted). */
  failed?(): void;
}

type Kind = 'main' | 'silent' | 'refresh' | 'search';

type HubData = TicketHubMessage['data'];

/** A list answer's page numbers, each undefined where the answer leaves it out. */
function pageNumbers(body: unknown): { total?: number; totalPages?: number; page?: number } {
  const p = (listPagination(body) ?? {}) as Record<string, unknown>;
  return { total: optionalNumber(p.total), totalPages: optionalNumber(p.totalPages) ?? optionalNumber(p.total_pages), page: optionalNumber(p.page) };
}

export interface PagesOptions {
  pageSize: number;
  clock?: () => number;
}

export abstract class TicketPagesController<S extends TicketPagesState> extends SnapshotStore<S> {
  protected controllers: Partial<Record<Kind, AbortController>> = {};
  private seq = { main: 0, silent: 0, search: 0 };
  protected mainInFlight = false;
  private params: URLSearchParams | null = null;
  private baseline: { total?: number; time?: string } = {};
  private lastRefresh = 0;
  private hubSeen = hubSeenNow();
  private cleanups: Array<() => void> = [];
  protected running = false;
  private refreshTimer: ReturnType<typeof setInterval> | undefined;
  private searchTimer: ReturnType<typeof setTimeout> | undefined;
  private countsRun = coalescer(() => void this.loadCounts(), COUNTS_DEBOUNCE_MS, LIVE_MAX_WAIT_MS);
  protected silentRun = coalescer(
    () => {
      if (this.state.page === 1) void this.silentReload(1);
    },
    SILENT_DEBOUNCE_MS,
    LIVE_MAX_WAIT_MS,
  );
  protected readonly pageSize: number;
  protected readonly clock: () => number;

  protected constructor(
    readonly nick: string,
    initial: S,
    options: PagesOptions,
  ) {
    super(initial);
    this.pageSize = options.pageSize;
    this.clock = options.clock ?? Date.now;
  }

  // ---- what each screen says ------------------------------------------------------------

  /** One page of the list as the screen asks for it; null when the answer is unusable. */
  protected abstract fetchPage(page: number, signal: AbortSignal): Promise<PageAnswer | null>;
  /** Shows that a main load starts and answers what to do with its result. */
  protected abstract startMain(page: number, entry: boolean): MainLoad;
  /** A silent reload of `page` came back and still fits what is shown. */
  protected abstract silentLoaded(got: PageAnswer, page: number): void;
  /** The periodic refresh found page 1 changed while page 1 is shown. */
  protected abstract refreshLoaded(got: PageAnswer): void;
  /** Shows that a search starts; answers its filter type and how its rows are read. */
  protected abstract startSearch(page: number): { filterType: string; rows(items: unknown[]): Ticket[] };
  protected abstract readCounts(body: unknown): S['counts'];
  /** The screen's own live events; the marks of read tickets are handled here. */
  protected abstract onTicketEvent(type: string, data: HubData, message: TicketHubMessage): void;
  /** The first requests on start. */
  protected abstract firstLoads(): void;

  /** The conditions requests send. */
  protected requestConditions(): Conditions {
    return this.state.conditions;
  }

  /** Whether a silent reload may go out now. */
  protected silentAllowed(): boolean {
    return !this.mainInFlight;
  }

  /** The search text settled: before the search (or the unsearched page) loads. */
  protected searchSettled(): void {}

  /** A main load ended (the newest one): the list is no longer loading. */
  protected mainEnded(): void {
    this.patch({ loading: false });
  }

  protected patch(patch: Partial<TicketPagesState>): void {
    this.set(patch as Partial<S>);
  }

  // ---- life cycle -------------------------------------------------------------

  start(): void {
    if (this.running) return;
    this.running = true;
    this.lastRefresh = this.clock();
    this.firstLoads();
    this.cleanups.push(
      ...followLive(
        this.hubSeen,
        (m) => this.onHubMessage(m),
        () => void this.refresh(),
      ),
    );
    this.startRefresh();
  }

  stop(): void {
    this.running = false;
    for (const c of this.cleanups.splice(0)) c();
    clearInterval(this.refreshTimer);
    clearTimeout(this.searchTimer);
    this.refreshTimer = this.searchTimer = undefined;
    this.countsRun.cancel();
    this.silentRun.cancel();
    this.abortAll();
    this.mainInFlight = false;
  }

  /** The periodic refresh, counted again from now. */
  protected startRefresh(): void {
    clearInterval(this.refreshTimer);
    this.lastRefresh = this.clock();
    this.refreshTimer = setInterval(() => this.tick(), REFRESH_TICK_MS);
  }

  private tick(): void {
    if (document.visibilityState === 'hidden') return;
    const wait = hubConnected.get() ? REFRESH_HUB_MS : REFRESH_TICK_MS;
    if (this.clock() - this.lastRefresh >= wait) void this.refresh();
  }

  // ---- helpers ------------------------------------------------------------------

  private abort(kind: Kind): AbortSignal {
    this.controllers[kind]?.abort();
    const c = new AbortController();
    this.controllers[kind] = c;
    return c.signal;
  }

  protected abortAll(): void {
    for (const k of Object.keys(this.controllers) as Kind[]) this.controllers[k]?.abort();
    this.controllers = {};
  }

  protected get searching(): boolean {
    return this.state.searchText.trim() !== '';
  }

  /** The advanced parameters, worked out once per change of conditions. */
  advancedParams(): URLSearchParams {
    this.params ??= conditionParams(this.requestConditions());
    return this.params;
  }

  /** Whether any advanced condition narrows the list (the "On" mark). */
  get advancedActive(): boolean {
    return this.advancedParams().toString() !== '';
  }

  protected setConditions(conditions: Conditions, more: Partial<S> = {}): void {
    this.params = null;
    this.set({ conditions, ...more } as Partial<S>);
  }

  /** A list answer read into rows and page numbers; pages unknown are worked out from the total. */
  protected readPage(answer: TenantAnswer, rows: (items: unknown[]) => Ticket[], pagesUnknown?: number): PageAnswer {
    if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
    const n = pageNumbers(answer.body);
    const total = n.total ?? 0;
    const totalPages = n.totalPages ?? pagesUnknown ?? Math.ceil(total / this.pageSize);
    return { rows: rows(listItems(answer.body)), total, totalPages: Math.max(1, totalPages), page: n.page };
  }

  protected showPage(got: PageAnswer): void {
    this.patch({ rows: got.rows, total: got.total, totalPages: got.totalPages });
  }

  protected remember(got: PageAnswer): void {
    this.baseline = { total: got.total, time: firstActivity(got.rows) };
  }

  // ---- the four kinds of request ---------------------------------------------------

  async mainLoad(page = this.state.page, entry = false): Promise<void> {
    const seq = ++this.seq.main;
    const load = this.startMain(page, entry);
    const signal = this.abort('main');
    this.mainInFlight = true;
    try {
      const got = await this.fetchPage(page, signal);
      if (signal.aborted || seq !== this.seq.main || !got) return;
      load.loaded(got);
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
      if (!signal.aborted) load.failed?.();
    } finally {
      if (seq === this.seq.main) {
        this.mainInFlight = false;
        this.mainEnded();
      }
    }
  }

  async silentReload(page: number): Promise<void> {
    if (!this.silentAllowed()) return;
    const seq = ++this.seq.silent;
    const signal = this.abort('silent');
    try {
      const got = await this.fetchPage(page, signal);
      if (signal.aborted || seq !== this.seq.silent || !got || this.mainInFlight || this.searching || this.state.page !== page) return;
      this.silentLoaded(got, page);
    } catch (error) {
      if (!isAbort(error)) console.error('[WS] Silent fetch failed:', error);
    }
  }

  async runSearch(page = 1): Promise<void> {
    const text = this.state.searchText;
    const seq = ++this.seq.search;
    const signal = this.abort('search');
    try {
      const search = this.startSearch(page);
      const answer = await tickets.search(this.nick, text, search.filterType, page, this.pageSize, this.advancedParams(), { signal });
      if (signal.aborted || seq !== this.seq.search) return;
      if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
      const n = pageNumbers(answer.body);
      const totalPages = n.totalPages ?? this.state.totalPages;
      this.patch({ rows: search.rows(listItems(answer.body)), total: n.total ?? this.state.total, totalPages: Math.max(1, totalPages) });
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchSearchedTickets error:', error);
    } finally {
      if (seq === this.seq.search) this.patch({ loading: false });
    }
  }

  async refresh(): Promise<void> {
    if (!this.running || this.mainInFlight) return;
    this.lastRefresh = this.clock();
    const signal = this.abort('refresh');
    try {
      const got = await this.fetchPage(1, signal);
      if (signal.aborted || !got) return;
      const time = firstActivity(got.rows);
      const changed = got.total !== this.baseline.total || (time !== undefined && this.baseline.time !== undefined && time !== this.baseline.time);
      if (changed) {
        this.requestCounts();
        if (this.state.page === 1 && !this.searching && !this.mainInFlight) this.refreshLoaded(got);
      }
      this.baseline.total = got.total;
      // Only a main or silent load moves a known baseline time.
      if (this.baseline.time === undefined) this.baseline.time = time;
    } catch (error) {
      if (!isAbort(error)) console.error('[API] fetchTickets error:', error);
    }
  }

  async loadCounts(): Promise<void> {
    try {
      const answer = await tickets.counts(this.nick);
      if (answer.success) this.set({ counts: this.readCounts(answer.body) } as Partial<S>);
    } catch (error) {
      console.error('[API] fetchTicketCounts error:', error);
    }
  }

  requestCounts(): void {
    this.countsRun.schedule();
  }

  /** The load the screen does on its own: the search while text is present, else the main load. */
  reload(page = this.state.page): void {
    if (this.searching) void this.runSearch(page);
    else void this.mainLoad(page);
  }

  // ---- user actions -----------------------------------------------------------------------

  setSearchText(text: string): void {
    this.patch({ searchText: text });
    clearTimeout(this.searchTimer);
    if (text === '') this.controllers.search?.abort();
    this.searchTimer = setTimeout(() => {
      this.searchTimer = undefined;
      this.searchSettled();
      if (text.trim() !== '') void this.runSearch(1);
      else void this.mainLoad(1);
    }, SEARCH_DELAY_MS);
  }

  setAdvancedOpen(open: boolean): void {
    this.patch({ advancedOpen: open });
  }

  // ---- live events ---------------------------------------------------------------------------

  onHubMessage(message: TicketHubMessage): void {
    if (!message || typeof message.type !== 'string' || message.type === '') return;
    const data = message.data ?? {};
    if (message.type !== 'MARK_AS_READ') {
      this.onTicketEvent(message.type, data, message);
      return;
    }
    if (data.ticket_id == null) return;
    const id = String(data.ticket_id);
    if (this.state.rows.some((r) => r.id === id && r.unread_count !== 0)) {
      this.patch({ rows: this.state.rows.map((r) => (r.id === id ? { ...r, unread_count: 0 } : r)) });
    }
  }
}
