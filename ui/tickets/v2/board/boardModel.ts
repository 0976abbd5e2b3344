// The board's data, free of React: the kanban load (page 1 of the filter, 500 rows), the
// status list that maps a column name to a status id, and moves, which show at once and
// are then sent; a move the server refuses, or one to a column without a status, reloads
// the board so what it shows is the server's truth.
import { answerMessage, isAbort, listItems, thrownMessage } from '../../../session';
import { normalizeTicket, type Ticket } from '../../ticket';
import { tickets, type TicketListParams } from '../../ticketsService';
import { readStatusPage, type TicketStatus } from '../../statuses/status';
import { ticketStatuses } from '../../statuses/ticketStatusService';

export const KANBAN_COLUMNS = ['Open', 'In Progress', 'Waiting Customer', 'In Review', 'Resolved', 'Closed'] as const;
export type KanbanColumn = (typeof KANBAN_COLUMNS)[number];

export const BOARD_LIMIT = 500;
const STATUS_LIMIT = 100;

export function isKanbanColumn(name: unknown): name is KanbanColumn {
  return (KANBAN_COLUMNS as readonly unknown[]).includes(name);
}

type Raw = Record<string, unknown>;
const rec = (v: unknown): Raw | undefined => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Raw) : undefined);
const nonEmpty = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);

/** A received row; the status may also come as a nested `ticket_status`, the assignee as a nested `assigned_agent`. */
export function boardTicket(raw: unknown): Ticket {
  const t = normalizeTicket(raw);
  const r = rec(raw) ?? {};
  const status = rec(r.ticket_status);
  const agent = rec(r.assigned_agent);
  return {
    ...t,
    ticket_status_name: t.ticket_status_name ?? nonEmpty(status?.name),
    ticket_status_id: nonEmpty(t.ticket_status_id) ?? nonEmpty(status?.id),
    assigned_agent_name: t.assigned_agent_name ?? nonEmpty(agent?.name) ?? null,
    assigned_agent_id: t.assigned_agent_id ?? nonEmpty(agent?.id) ?? null,
  };
}

export type MoveOutcome = 'moved' | 'unchanged' | 'no-status' | 'failed';

export interface BoardState {
  phase: 'loading' | 'ready' | 'error';
  /** The loaded rows with moves in flight laid over them. */
  tickets: Ticket[];
  error: string | null;
}

export interface BoardQuery {
  nick: string;
  filterType: string;
  params?: TicketListParams;
}

export interface BoardHooks {
  /** A move that did not go through, with the reason to show. */
  onMoveFailed?(message: string): void;
  /** Resolves once the frame showing a move is painted (tests pass one that resolves at once). */
  afterPaint?(): Promise<void>;
}

// The frame that shows the moved card comes first; the request (its headers, the token, fetch
// itself) is built in the frame after it, so the drop costs one frame. A hidden page draws no
// frames: the timer sends it then.
function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame !== 'function') {
      setTimeout(resolve, 0);
      return;
    }
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

export class BoardModel {
  private state: BoardState = { phase: 'loading', tickets: [], error: null };
  private listeners = new Set<() => void>();
  private loaded: Ticket[] = [];
  // Moves sent but not answered: a load that lands meanwhile must not put the card back.
  private pending = new Map<string, KanbanColumn>();
  private statuses: TicketStatus[] | null = null;
  private loadSeq = 0;
  private loadAbort: AbortController | null = null;
  private query: BoardQuery | null = null;

  constructor(private hooks: BoardHooks = {}) {}

  subscribe = (fn: () => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  getState = () => this.state;

  private set(patch: Partial<BoardState>) {
    this.state = { ...this.state, ...patch };
    for (const fn of this.listeners) fn();
  }

  private publish() {
    const tickets =
      this.pending.size === 0
        ? this.loaded
        : this.loaded.map((t) => {
            const col = this.pending.get(t.id);
            return col && t.ticket_status_name !== col ? { ...t, ticket_status_name: col } : t;
          });
    this.set({ tickets });
  }

  /** Loads the board for `query` (or the last one); an older load still running is dropped. */
  async load(query: BoardQuery | null = this.query): Promise<void> {
    if (!query) return;
    const newQuery = this.query !== query;
    this.query = query;
    const seq = ++this.loadSeq;
    this.loadAbort?.abort();
    const abort = new AbortController();
    this.loadAbort = abort;
    if (newQuery || this.state.phase === 'error') this.set({ phase: 'loading', error: null });
    try {
      const answer = await tickets.list(query.nick, query.filterType, 1, BOARD_LIMIT, query.params, { signal: abort.signal });
      if (seq !== this.loadSeq) return;
      if (!answer.success) throw new Error(answerMessage(answer, 'Failed to load tickets'));
      this.loaded = listItems(answer.body).map(boardTicket);
      this.state = { ...this.state, phase: 'ready', error: null };
      this.publish();
    } catch (e) {
      if (isAbort(e) || seq !== this.loadSeq) return;
      console.error('[Board] load failed:', e);
      // A failed reload leaves the previous board; only a first load shows the error.
      if (this.state.phase === 'loading') this.set({ phase: 'error', error: thrownMessage(e, 'Failed to load tickets') });
    } finally {
      if (this.loadAbort === abort) this.loadAbort = null;
    }
  }

  async loadStatuses(): Promise<TicketStatus[]> {
    const nick = this.query?.nick;
    if (!nick) return [];
    try {
      const answer = await ticketStatuses.list(nick, 1, STATUS_LIMIT);
      if (answer.success) this.statuses = readStatusPage(answer.body, STATUS_LIMIT).items;
    } catch (e) {
      console.error('[Board] status list failed:', e);
    }
    return this.statuses ?? [];
  }

  /** The status a column stands for; the list is fetched again when the name is not in it. */
  private async statusFor(column: KanbanColumn): Promise<TicketStatus | undefined> {
    const find = (list: TicketStatus[] | null) => list?.find((s) => s.name === column && s.id);
    return find(this.statuses) ?? find(await this.loadStatuses());
  }

  /** Moves a card to `column` at once, then asks the server to change the ticket's status. */
  async move(id: string, column: KanbanColumn): Promise<MoveOutcome> {
    const query = this.query;
    const ticket = this.state.tickets.find((t) => t.id === id);
    if (!query || !ticket || ticket.ticket_status_name === column) return 'unchanged';
    this.pending.set(id, column);
    this.publish();
    await (this.hooks.afterPaint ?? afterNextPaint)();
    const settle = async (outcome: MoveOutcome, message?: string) => {
      if (message) this.hooks.onMoveFailed?.(message);
      if (outcome !== 'moved') {
        await this.load();
        // Dropped only now, so the card stays where it was dropped until the server's board is in.
        if (this.pending.get(id) === column) this.pending.delete(id);
        this.publish();
      }
      return outcome;
    };
    const status = await this.statusFor(column);
    if (!status) return settle('no-status', `No status named "${column}" in this organization`);
    try {
      const answer = await tickets.updateStatus(query.nick, id, status.id);
      if (!answer.success) return settle('failed', answerMessage(answer, 'Failed to update status'));
      const data = rec(answer.body.data) ?? {};
      this.loaded = this.loaded.map((t) =>
        t.id === id
          ? { ...t, ticket_status_id: nonEmpty(data.ticket_status_id) ?? status.id, ticket_status_name: nonEmpty(data.ticket_status_name) ?? column }
          : t,
      );
      if (this.pending.get(id) === column) this.pending.delete(id);
      this.publish();
      return 'moved';
    } catch (e) {
      console.error('[Board] status change failed:', e);
      return settle('failed', thrownMessage(e, 'Failed to update status'));
    }
  }

  dispose() {
    this.loadAbort?.abort();
    this.listeners.clear();
  }
}

/** The shown tickets of each column, in load order. */
export function groupByColumn(list: Ticket[], hidden?: (t: Ticket) => boolean): Record<KanbanColumn, Ticket[]> {
  const out = Object.fromEntries(KANBAN_COLUMNS.map((c) => [c, [] as Ticket[]])) as Record<KanbanColumn, Ticket[]>;
  for (const t of list) {
    const name = t.ticket_status_name;
    if (isKanbanColumn(name) && !hidden?.(t)) out[name].push(t);
  }
  return out;
}

function sameList(a: Ticket[], b: Ticket[]) {
  return a.length === b.length && a.every((t, i) => t === b[i]);
}

/**
 * Groups like `groupByColumn` but hands back the previous list of a column whose cards did
 * not change, so that a move re-renders only the two columns it touches.
 */
export class ColumnGrouper {
  private prev: Record<KanbanColumn, Ticket[]> | null = null;

  group(list: Ticket[], hidden?: (t: Ticket) => boolean): Record<KanbanColumn, Ticket[]> {
    const next = groupByColumn(list, hidden);
    const prev = this.prev;
    if (prev) for (const c of KANBAN_COLUMNS) if (sameList(prev[c], next[c])) next[c] = prev[c];
    this.prev = next;
    return next;
  }
}
