// The kanban board: one column per fixed status name, cards that move between columns by
// drag and drop or from the keyboard (Space picks a card up, Left/Right choose the column,
// Space or Enter drops it, Escape puts it back), each move spoken in the polite region.
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type DragEvent,
  type KeyboardEvent,
  type UIEvent,
} from 'react';
import { useParams } from 'react-router';
import ExternalLink from 'lucide-react/icons/external-link';
import Pencil from 'lucide-react/icons/pencil';
import { cx } from '../../../kit/cx';
import { announce } from '../../../shell/notifications/store';
import { showToast } from '../../ui';
import { SlaChip } from '../../SlaChip';
import { priorityClasses, priorityLabel, ticketTitle, type Ticket } from '../../ticket';
import type { TicketListParams } from '../../ticketsService';
import { avatarClass, initials } from '../../list/model';
import { BoardModel, ColumnGrouper, KANBAN_COLUMNS, type KanbanColumn } from './boardModel';
import { boardStatusClasses } from './statusColors';

export { KANBAN_COLUMNS } from './boardModel';

export interface BoardViewProps {
  /** The current filter's `filter_type`, as passed to tickets.list. */
  filterType: string;
  /** The current search/advanced conditions, as passed to tickets.list. */
  params: TicketListParams;
  /** Bumped by the screen to reload the board. */
  reloadKey: number;
  /** Snoozed or quick-filtered rows to leave out. */
  hidden?: (t: Ticket) => boolean;
  onOpen(t: Ticket): void;
  onOpenFull(t: Ticket): void;
  onEdit(t: Ticket): void;
  /** A model made outside (benchmarks and tests); the view makes its own otherwise. */
  model?: BoardModel;
}

const CARD_MIME = 'application/x-tavrix-ticket';

/** The card that has, or is to get back, the focus. */
interface Focus {
  id: string;
  el: HTMLElement | null;
  /** Scroll its column to it (a keyboard move). */
  scroll?: boolean;
  /** Give it the focus after the next frame (a pointer drop), and whether that is already asked for. */
  later?: boolean;
  queued?: boolean;
}

// Runs `fn` as the frame after the next one starts, so what it changes is drawn in that frame,
// not in the next. A hidden page draws no frames: a timer runs it then.
function afterFrame(fn: () => void) {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    fn();
  };
  const timer = setTimeout(run, 100);
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(run));
}

interface Grab {
  id: string;
  from: KanbanColumn;
  target: KanbanColumn;
}

export function BoardView(props: BoardViewProps) {
  const { filterType, params, reloadKey, hidden, onOpen, onOpenFull, onEdit } = props;
  const nick = useParams().organization_nickname ?? '';
  const [own] = useState(() => (props.model ? null : new BoardModel({ onMoveFailed: (m) => showToast(m, 'error') })));
  const model = props.model ?? own!;
  useEffect(() => () => own?.dispose(), [own]);
  const state = useSyncExternalStore(model.subscribe, model.getState);

  const paramsKey = params instanceof URLSearchParams ? params.toString() : JSON.stringify(params ?? {});
  const query = useMemo(() => ({ nick, filterType, params }), [nick, filterType, paramsKey]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    void model.load(query);
  }, [model, query, reloadKey]);
  useEffect(() => {
    void model.loadStatuses();
  }, [model, nick]);

  const [grouper] = useState(() => new ColumnGrouper());
  const columns = useMemo(() => grouper.group(state.tickets, hidden), [grouper, state.tickets, hidden]);

  const root = useRef<HTMLDivElement>(null);
  const focused = useRef<Focus | null>(null);
  const [grab, setGrab] = useState<Grab | null>(null);
  const [dropTarget, setDropTarget] = useState<KanbanColumn | null>(null);
  const dragging = useRef<{ id: string; from: KanbanColumn } | null>(null);

  // A card that moves, or comes back with a reload, is a new element: when the focused card
  // left the page and took the focus with it, its new element gets it back. A card its column
  // does not draw (out of view) is scrolled to first, and takes the focus as it mounts.
  const wantsFocus = useCallback((id: string) => {
    const f = focused.current;
    if (!f || f.id !== id || (f.el?.isConnected ?? false)) return null;
    const active = document.activeElement;
    return !active || active === document.body ? f : null;
  }, []);
  // After a pointer drop the focus follows a frame later, so the frame that shows the card in
  // its new column is not also restyled for the focus; a keyboard move keeps it at once.
  const give = useCallback(
    (el: HTMLElement, f: Focus) => {
      if (!f.later) {
        el.focus({ preventScroll: !f.scroll });
        return;
      }
      if (f.queued) return;
      f.queued = true;
      afterFrame(() => {
        f.later = false;
        f.queued = false;
        if (focused.current !== f || !wantsFocus(f.id)) return;
        const now = el.isConnected ? el : root.current && cardElement(root.current, f.id);
        now?.focus({ preventScroll: true });
      });
    },
    [wantsFocus],
  );
  const onCardMount = useCallback(
    (id: string, el: HTMLElement) => {
      const f = wantsFocus(id);
      if (f) give(el, f);
    },
    [wantsFocus, give],
  );
  useLayoutEffect(() => {
    const f = focused.current;
    // A focus already asked for after the next frame needs no search of the board now.
    if (!f || f.queued || !root.current || !wantsFocus(f.id)) return;
    const el = cardElement(root.current, f.id);
    // A keyboard move scrolls its column to the card; after a pointer drop the column stays where the user dropped it.
    if (el) give(el, f);
    else scrollToCard(root.current, columns, f.id);
  });

  const byId = useCallback((id: string) => model.getState().tickets.find((t) => t.id === id), [model]);

  const moveTo = useCallback(
    (id: string, column: KanbanColumn, by: 'keyboard' | 'pointer') => {
      const t = byId(id);
      if (!t) return;
      focused.current = { id, el: null, scroll: by === 'keyboard', later: by === 'pointer' };
      void model.move(id, column);
    },
    [byId, model],
  );

  const onCardKey = useCallback(
    (e: KeyboardEvent<HTMLElement>, t: Ticket, column: KanbanColumn) => {
      if (e.target !== e.currentTarget) return;
      const number = t.ticket_number ?? ticketTitle(t);
      const handled = () => {
        e.preventDefault();
        e.stopPropagation();
      };
      if (grab && grab.id === t.id) {
        if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
          handled();
          const at = KANBAN_COLUMNS.indexOf(grab.target) + (e.key === 'ArrowLeft' ? -1 : 1);
          const target = KANBAN_COLUMNS[Math.min(KANBAN_COLUMNS.length - 1, Math.max(0, at))];
          setGrab({ ...grab, target });
          announce(target === grab.from ? `${target}, where it is now` : target);
        } else if (e.key === ' ' || e.key === 'Enter') {
          handled();
          setGrab(null);
          if (grab.target === grab.from) {
            announce(`${number} stays in ${grab.from}`);
          } else {
            announce(`Moved ${number} to ${grab.target}`);
            moveTo(t.id, grab.target, 'keyboard');
          }
        } else if (e.key === 'Escape') {
          handled();
          setGrab(null);
          announce(`Move cancelled. ${number} stays in ${grab.from}`);
        }
        return;
      }
      if (e.key === ' ') {
        handled();
        setGrab({ id: t.id, from: column, target: column });
        announce(`Picked up ${number} in ${column}. Left and Right choose a column, Space drops, Escape cancels.`);
      } else if (e.key === 'Enter') {
        handled();
        onOpen(t);
      } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp' || e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
        handled();
        focusNeighbour(root.current, t.id, column, e.key);
      }
    },
    [grab, moveTo, onOpen],
  );

  const onDragStart = useCallback((e: DragEvent<HTMLElement>, t: Ticket, column: KanbanColumn) => {
    dragging.current = { id: t.id, from: column };
    e.dataTransfer.effectAllowed = 'move';
    e.dataTransfer.setData(CARD_MIME, t.id);
    e.dataTransfer.setData('text/plain', t.ticket_number ?? t.id);
  }, []);

  const onDragEnd = useCallback(() => {
    dragging.current = null;
    setDropTarget(null);
  }, []);

  const onDragOver = useCallback((e: DragEvent<HTMLElement>, column: KanbanColumn) => {
    if (!dragging.current && !e.dataTransfer.types.includes(CARD_MIME)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    setDropTarget((c) => (c === column ? c : column));
  }, []);

  const onDragLeave = useCallback((column: KanbanColumn) => setDropTarget((c) => (c === column ? null : c)), []);

  const onDrop = useCallback(
    (e: DragEvent<HTMLElement>, column: KanbanColumn) => {
      const id = dragging.current?.id ?? e.dataTransfer.getData(CARD_MIME);
      dragging.current = null;
      setDropTarget(null);
      if (!id) return;
      e.preventDefault();
      const t = byId(id);
      if (!t || t.ticket_status_name === column) return;
      const moved = `Moved ${t.ticket_number ?? ticketTitle(t)} to ${column}`;
      afterFrame(() => announce(moved));
      moveTo(id, column, 'pointer');
    },
    [byId, moveTo],
  );

  const onCardFocus = useCallback((id: string, el: HTMLElement) => {
    focused.current = { id, el };
  }, []);
  // Leaving a picked-up card (Tab, a click elsewhere) puts it back.
  const onCardBlur = useCallback((id: string) => setGrab((g) => (g?.id === id ? null : g)), []);

  if (state.phase === 'loading') {
    return (
      <p className="p-6 text-sm text-fg-muted" role="status">
        Loading…
      </p>
    );
  }
  if (state.phase === 'error') {
    return (
      <p className="p-6 text-sm text-danger-fg" role="alert">
        {state.error}
      </p>
    );
  }

  return (
    <div ref={root} className="flex h-full min-h-0 gap-3 overflow-x-auto p-3" data-board="">
      <p id="board-card-help" className="sr-only">
        Space picks the card up to move it to another column. Enter opens it.
      </p>
      {KANBAN_COLUMNS.map((column) => (
        <BoardColumn
          key={column}
          column={column}
          tickets={columns[column]}
          highlighted={dropTarget === column || (grab !== null && grab.target === column && grab.target !== grab.from)}
          grabbedId={grab?.id ?? null}
          onDragOver={onDragOver}
          onDragLeave={onDragLeave}
          onDrop={onDrop}
          onDragStart={onDragStart}
          onDragEnd={onDragEnd}
          onCardKey={onCardKey}
          onCardFocus={onCardFocus}
          onCardMount={onCardMount}
          onCardBlur={onCardBlur}
          onOpen={onOpen}
          onOpenFull={onOpenFull}
          onEdit={onEdit}
        />
      ))}
    </div>
  );
}

function scrollToCard(root: HTMLElement, columns: Record<KanbanColumn, Ticket[]>, id: string) {
  for (const c of KANBAN_COLUMNS) {
    const i = columns[c].findIndex((t) => t.id === id);
    if (i < 0) continue;
    const scroller = Array.from(root.querySelectorAll<HTMLElement>('[data-column]'))
      .find((el) => el.dataset.column === c)
      ?.querySelector<HTMLElement>('[data-scroller]');
    if (scroller) scroller.scrollTop = i * ROW;
    return;
  }
}

function cardElement(root: HTMLElement, id: string): HTMLElement | undefined {
  return Array.from(root.querySelectorAll<HTMLElement>('[data-card-id]')).find((el) => el.dataset.cardId === id);
}

function focusNeighbour(root: HTMLElement | null, id: string, column: KanbanColumn, key: string) {
  if (!root) return;
  const cardsOf = (c: string) =>
    Array.from(root.querySelectorAll<HTMLElement>('[data-column]'))
      .find((el) => el.dataset.column === c)
      ?.querySelectorAll<HTMLElement>('[data-card-id]') ?? [];
  const here = Array.from(cardsOf(column));
  const i = here.findIndex((el) => el.dataset.cardId === id);
  if (key === 'ArrowDown' || key === 'ArrowUp') {
    here[Math.min(here.length - 1, Math.max(0, i + (key === 'ArrowDown' ? 1 : -1)))]?.focus();
    return;
  }
  const dir = key === 'ArrowRight' ? 1 : -1;
  for (let c = KANBAN_COLUMNS.indexOf(column) + dir; c >= 0 && c < KANBAN_COLUMNS.length; c += dir) {
    const cards = Array.from(cardsOf(KANBAN_COLUMNS[c]));
    if (cards.length > 0) {
      cards[Math.min(Math.max(0, i), cards.length - 1)].focus();
      return;
    }
  }
}

interface ColumnProps {
  column: KanbanColumn;
  tickets: Ticket[];
  highlighted: boolean;
  grabbedId: string | null;
  onDragOver(e: DragEvent<HTMLElement>, column: KanbanColumn): void;
  onDragLeave(column: KanbanColumn): void;
  onDrop(e: DragEvent<HTMLElement>, column: KanbanColumn): void;
  onDragStart(e: DragEvent<HTMLElement>, t: Ticket, column: KanbanColumn): void;
  onDragEnd(): void;
  onCardKey(e: KeyboardEvent<HTMLElement>, t: Ticket, column: KanbanColumn): void;
  onCardFocus(id: string, el: HTMLElement): void;
  onCardMount(id: string, el: HTMLElement): void;
  onCardBlur(id: string): void;
  onOpen(t: Ticket): void;
  onOpenFull(t: Ticket): void;
  onEdit(t: Ticket): void;
}

// Columns draw only the cards in view (plus a few either side) at a fixed height each: a board
// holds 500 cards, and a drop must cost one frame, not a layout of every card.
export const CARD_HEIGHT = 128;
const CARD_GAP = 8;
const ROW = CARD_HEIGHT + CARD_GAP;
// Cards drawn beyond the view on each side: a fresh window draws OVERSCAN; a window already
// drawn is kept while it still reaches MIN_OVERSCAN beyond the view and no more than MAX_OVERSCAN.
const OVERSCAN = 3;
const MIN_OVERSCAN = 1;
const MAX_OVERSCAN = 5;
// Until a column has been measured (and where nothing is laid out, as in tests).
const FALLBACK_VIEW = 1200;

/** The ids of the first and last card a column drew. */
export interface DrawnEnds {
  first: string;
  last: string;
}

/**
 * The first and one past the last index to draw of `tickets` scrolled to `top` showing `view`
 * pixels. Where the cards drawn before (`drawn`) still cover the view, their ends are kept: a
 * card that leaves or joins the column above the window shifts the others by one, and the
 * window shifts with them instead of mounting a card at one edge and dropping one at the other.
 */
export function cardWindow(tickets: readonly Ticket[], top: number, view: number, drawn?: DrawnEnds | null): [number, number] {
  const count = tickets.length;
  const from = Math.floor(top / ROW);
  const to = Math.ceil((top + (view > 0 ? view : FALLBACK_VIEW)) / ROW);
  let first = Math.max(0, from - OVERSCAN);
  let last = Math.min(count, to + OVERSCAN);
  if (drawn) {
    const a = tickets.findIndex((t) => t.id === drawn.first);
    if (a >= 0 && a <= Math.max(0, from - MIN_OVERSCAN) && a >= from - MAX_OVERSCAN) first = a;
    const b = tickets.findIndex((t) => t.id === drawn.last) + 1;
    if (b > 0 && b >= Math.min(count, to + MIN_OVERSCAN) && b <= to + MAX_OVERSCAN) last = b;
  }
  return [first, Math.max(first, last)];
}

interface Drawn {
  tickets: Ticket[];
  view: { top: number; height: number };
  first: number;
  last: number;
}

const BoardColumn = memo(function BoardColumn(p: ColumnProps) {
  const colours = boardStatusClasses(p.column);
  const headingId = `board-col-${p.column.replace(/\s+/g, '-').toLowerCase()}`;
  const grabbedHere = p.grabbedId !== null && p.tickets.some((t) => t.id === p.grabbedId);
  const [view, setView] = useState({ top: 0, height: 0 });
  const frame = useRef(0);
  const onScroll = useCallback((e: UIEvent<HTMLDivElement>) => {
    const el = e.currentTarget;
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => setView({ top: el.scrollTop, height: el.clientHeight }));
  }, []);
  const measure = useCallback((el: HTMLDivElement | null) => {
    if (el) setView((v) => (v.height === el.clientHeight ? v : { top: el.scrollTop, height: el.clientHeight }));
  }, []);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);
  // The window follows the cards it drew, so it is worked out again from the last one drawn
  // whenever the column's cards or its view change.
  const [drawn, setDrawn] = useState<Drawn>(() => {
    const [first, last] = cardWindow(p.tickets, view.top, view.height);
    return { tickets: p.tickets, view, first, last };
  });
  let { first, last } = drawn;
  if (drawn.tickets !== p.tickets || drawn.view !== view) {
    const ends = drawn.last > drawn.first ? { first: drawn.tickets[drawn.first].id, last: drawn.tickets[drawn.last - 1].id } : null;
    [first, last] = cardWindow(p.tickets, view.top, view.height, ends);
    setDrawn({ tickets: p.tickets, view, first, last });
  }
  return (
    <section
      aria-labelledby={headingId}
      data-column={p.column}
      onDragOver={(e) => p.onDragOver(e, p.column)}
      onDragLeave={(e) => {
        if (!(e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget))) p.onDragLeave(p.column);
      }}
      onDrop={(e) => p.onDrop(e, p.column)}
      className={cx(
        'flex min-h-0 w-72 shrink-0 flex-col rounded-lg border border-t-4 border-line bg-surface-muted',
        colours.bar,
        p.highlighted && 'outline-2 outline-offset-2 outline-focus',
      )}
    >
      <h3 id={headingId} className="flex items-center gap-2 px-3 py-2 text-sm font-semibold text-fg">
        <span aria-hidden="true" className={cx('size-2 rounded-full', colours.dot)} />
        {p.column}
        <span className="sr-only"> {`${p.tickets.length} ticket${p.tickets.length === 1 ? '' : 's'}`}</span>
        <span aria-hidden="true" className="ml-auto rounded-full bg-surface px-2 text-xs font-medium text-fg-muted" data-count="">
          {p.tickets.length}
        </span>
      </h3>
      <div ref={measure} onScroll={onScroll} data-scroller="" className="min-h-16 flex-1 overflow-y-auto px-2 pb-2 [contain:layout_paint]">
        {p.tickets.length === 0 ? (
          <p className="px-1 py-4 text-center text-xs text-fg-muted">No tickets</p>
        ) : (
          <ul className="relative" style={{ height: p.tickets.length * ROW - CARD_GAP }}>
            {p.tickets.slice(first, last).map((t, i) => (
              // The place is the item's, so a card whose index changes is not drawn again.
              <li
                key={t.id}
                aria-setsize={p.tickets.length}
                aria-posinset={first + i + 1}
                className="absolute inset-x-0 top-0"
                style={{ transform: `translateY(${(first + i) * ROW}px)`, height: CARD_HEIGHT }}
              >
                <BoardCard
                  ticket={t}
                  column={p.column}
                  grabbed={grabbedHere && t.id === p.grabbedId}
                  onDragStart={p.onDragStart}
                  onDragEnd={p.onDragEnd}
                  onKey={p.onCardKey}
                  onFocus={p.onCardFocus}
                  onMount={p.onCardMount}
                  onBlur={p.onCardBlur}
                  onOpen={p.onOpen}
                  onOpenFull={p.onOpenFull}
                  onEdit={p.onEdit}
                />
              </li>
            ))}
          </ul>
        )}
      </div>
    </section>
  );
});

interface CardProps {
  ticket: Ticket;
  column: KanbanColumn;
  grabbed: boolean;
  onDragStart(e: DragEvent<HTMLElement>, t: Ticket, column: KanbanColumn): void;
  onDragEnd(): void;
  onKey(e: KeyboardEvent<HTMLElement>, t: Ticket, column: KanbanColumn): void;
  onFocus(id: string, el: HTMLElement): void;
  onMount(id: string, el: HTMLElement): void;
  onBlur(id: string): void;
  onOpen(t: Ticket): void;
  onOpenFull(t: Ticket): void;
  onEdit(t: Ticket): void;
}

const BoardCard = memo(function BoardCard({ ticket: t, column, grabbed, ...on }: CardProps) {
  const title = ticketTitle(t);
  const assignee = t.assigned_agent_name ?? '';
  const titleId = `board-card-${t.id}`;
  const ref = useRef<HTMLElement>(null);
  const { onMount } = on;
  useLayoutEffect(() => {
    if (ref.current) onMount(t.id, ref.current);
  }, [onMount, t.id]);
  return (
    <article
      ref={ref}
      tabIndex={0}
      draggable
      data-card-id={t.id}
      aria-labelledby={titleId}
      aria-describedby="board-card-help"
      aria-grabbed={grabbed}
      onDragStart={(e) => on.onDragStart(e, t, column)}
      onDragEnd={on.onDragEnd}
      onKeyDown={(e) => on.onKey(e, t, column)}
      onFocus={(e) => e.target === e.currentTarget && on.onFocus(t.id, e.currentTarget)}
      onBlur={(e) => e.target === e.currentTarget && on.onBlur(t.id)}
      onClick={(e) => {
        if ((e.target as HTMLElement).closest('button')) return;
        on.onOpen(t);
      }}
      className={cx(
        'flex h-full cursor-grab flex-col overflow-hidden rounded-md border border-line bg-surface p-2.5 text-sm shadow-sm focus:outline-2 focus:outline-offset-1 focus:outline-focus',
        grabbed && 'ring-2 ring-accent',
      )}
    >
      <div className="flex items-center gap-2 text-xs text-fg-muted">
        <span className="font-mono font-medium">{t.ticket_number ?? ''}</span>
        <span className={cx('ml-auto rounded-full border px-2 py-0.5 text-xs font-medium', priorityClasses(t.priority))}>{priorityLabel(t.priority)}</span>
      </div>
      <p id={titleId} title={title} className="mt-1 shrink-0 truncate font-medium text-fg">
        <span className="sr-only">{t.ticket_number ?? ''} </span>
        {title}
      </p>
      <div className="mt-1.5 flex h-6 items-center gap-2 overflow-hidden">
        <SlaChip ticket={t} variant="card" />
      </div>
      <div className="mt-auto flex items-center gap-2">
        {assignee ? (
          <span className="flex min-w-0 items-center gap-1.5 text-xs text-fg-muted">
            <span
              aria-hidden="true"
              className={cx('inline-flex size-5 shrink-0 items-center justify-center rounded-full text-[9px] font-semibold', avatarClass(assignee))}
            >
              {initials(assignee)}
            </span>
            <span className="truncate">{assignee}</span>
          </span>
        ) : (
          <span className="text-xs text-fg-muted">Unassigned</span>
        )}
        <span className="ml-auto flex items-center gap-1">
          <button
            type="button"
            onClick={() => on.onOpenFull(t)}
            className="inline-flex h-7 items-center gap-1 rounded px-1.5 text-xs text-fg-muted hover:bg-surface-muted hover:text-fg focus-visible:outline-2 focus-visible:outline-focus"
          >
            <ExternalLink aria-hidden="true" className="size-3.5" />
            Open full
          </button>
          <button
            type="button"
            aria-label={`Edit ticket ${t.ticket_number ?? title}`}
            title="Edit ticket"
            onClick={() => on.onEdit(t)}
            className="inline-flex size-7 items-center justify-center rounded text-fg-muted hover:bg-surface-muted hover:text-fg focus-visible:outline-2 focus-visible:outline-focus"
          >
            <Pencil aria-hidden="true" className="size-3.5" />
          </button>
        </span>
      </div>
    </article>
  );
});
