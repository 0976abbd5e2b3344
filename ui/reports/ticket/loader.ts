// Loads every ticket of the report's server query: page 1 first (shown at
// once), then all other pages in parallel, appended in page order. A newer
// load aborts the older one. Live refreshes are coalesced and keep the shown
// list until the new one is complete.
import { answerMessage, isAbort, type TenantAnswer } from '../../session';
import type { TicketReportOptions } from '../../tickets/ticketsService';
import { readReportTickets, type ReportTicket } from './model';

export const LOAD_FAILED = 'Failed to load ticket report';
export const REFRESH_DELAY_MS = 1500;

export interface LoaderState {
  tickets: ReportTicket[];
  loading: boolean;
  loadingMore: boolean;
  error: string;
  /** Bumped each time a load completes, so the page can restore its scroll once. */
  loads: number;
}

export type FetchPage = (options: TicketReportOptions, signal: AbortSignal) => Promise<TenantAnswer>;

function totalPages(answer: TenantAnswer): number {
  const data = answer.body?.data as { pagination?: { totalPages?: unknown; total_pages?: unknown } } | undefined;
  const n = Number(data?.pagination?.totalPages ?? data?.pagination?.total_pages ?? 1);
  return Number.isInteger(n) && n > 1 ? n : 1;
}

const itemsOf = (answer: TenantAnswer) => readReportTickets((answer.body?.data as { items?: unknown } | undefined)?.items);

class LoadFailure extends Error {}

export class ReportLoader {
  private state: LoaderState = { tickets: [], loading: true, loadingMore: false, error: '', loads: 0 };
  private listeners = new Set<() => void>();
  private controller: AbortController | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private query: ((page: number) => TicketReportOptions) | null = null;

  constructor(private readonly fetchPage: FetchPage) {}

  getSnapshot = (): LoaderState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<LoaderState>) {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  /** A full load: the list is emptied and loading shown. */
  load(query: (page: number) => TicketReportOptions): Promise<void> {
    this.query = query;
    clearTimeout(this.timer);
    this.set({ tickets: [], loading: true, loadingMore: false, error: '' });
    return this.run(query, false);
  }

  /** A live refresh, after a short quiet time so a burst of events costs one reload. */
  scheduleRefresh(): void {
    if (!this.query || this.state.loading) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      if (this.query) void this.run(this.query, true);
    }, REFRESH_DELAY_MS);
  }

  /** Drops the unread mark of one ticket (it was read elsewhere). */
  markRead(ticketId: string): void {
    if (!this.state.tickets.some((t) => t.id === ticketId && t.unread_count > 0)) return;
    this.set({ tickets: this.state.tickets.map((t) => (t.id === ticketId ? { ...t, unread_count: 0 } : t)) });
  }

  dispose(): void {
    clearTimeout(this.timer);
    this.controller?.abort();
    this.listeners.clear();
  }

  private async run(query: (page: number) => TicketReportOptions, quiet: boolean): Promise<void> {
    this.controller?.abort();
    const controller = new AbortController();
    this.controller = controller;
    const { signal } = controller;
    try {
      const first = await this.fetchPage(query(1), signal);
      if (signal.aborted) return;
      if (!first.success) throw new LoadFailure(answerMessage(first, LOAD_FAILED));
      const pages = totalPages(first);
      const firstItems = itemsOf(first);
      if (!quiet) this.set({ tickets: firstItems, loading: false, loadingMore: pages > 1 });
      const rest = await Promise.all(
        Array.from({ length: pages - 1 }, async (_, i) => {
          const answer = await this.fetchPage(query(i + 2), signal);
          if (!answer.success) throw new LoadFailure(answerMessage(answer, 'Failed'));
          return itemsOf(answer);
        }),
      );
      if (signal.aborted) return;
      this.set({ tickets: firstItems.concat(...rest), loading: false, loadingMore: false, error: '', loads: this.state.loads + 1 });
    } catch (error) {
      if (signal.aborted || isAbort(error)) return;
      // A failed live refresh keeps what is shown; the next event tries again.
      if (quiet) return;
      const message = error instanceof LoadFailure ? error.message : LOAD_FAILED;
      this.set({ tickets: [], loading: false, loadingMore: false, error: message || LOAD_FAILED });
    } finally {
      if (this.controller === controller) this.controller = null;
    }
  }
}
