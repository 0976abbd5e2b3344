// The ticket list's keys: a focus that moves through the rows, and the commands
// that act on the focused row. The focus stays on the row (or the one that took
// its place) when a command changes the list under it.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { bindCommand } from '../../shell/actions/registry';
import { showToast } from '../ui';
import type { ComposerMode } from '../chat/drafts';
import type { Ticket } from '../ticket';
import type { TicketListController } from './controller';

const ROW = '[data-row][data-ticket-id]';

export interface ListShortcutsOptions {
  ctl: TicketListController;
  rows: Ticket[];
  loading: boolean;
  /** The screen: its rows, and where the focus rests when no row is left. */
  root: RefObject<HTMLElement | null>;
  /** The open tickets beside the list: arrows and Enter there are theirs. */
  panel: RefObject<HTMLElement | null>;
  /** How many tickets are open beside the list. */
  tabs: number;
  /** Opens a ticket, its composer ready in this mode when one is given. */
  open: (ticket: Ticket, compose?: ComposerMode) => void;
}

const inside = (el: Element | null | undefined, target: EventTarget | null) => !!el && target instanceof Node && el.contains(target);

/** Binds the list's commands while the list is shown; answers the function that puts the focus back on the list. */
export function useListShortcuts(options: ListShortcutsOptions): () => void {
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });
  // The row the keys work on (kept while the focus is in the ticket beside the list), and
  // whether the focus was on a row when the rows last changed.
  const current = useRef<{ id: string; index: number } | null>(null);
  // Whether the focus was last on a row or in the ticket beside the list.
  const onRow = useRef(false);
  const busy = useRef(new Set<string>());

  const rowElements = () => Array.from(latest.current.root.current?.querySelectorAll<HTMLElement>(ROW) ?? []);

  // The focused row; else the remembered one, while the focus is nowhere in particular or in the
  // ticket beside the list (never while it is on another control, where acting would be unseen).
  const currentIndex = (els: HTMLElement[]) => {
    const active = document.activeElement;
    const i = els.findIndex((e) => e === active || e.contains(active));
    if (i >= 0 || !current.current) return i;
    const o = latest.current;
    const resting = !active || active === document.body || active === o.root.current || inside(o.panel.current, active);
    return resting ? els.findIndex((e) => e.dataset.ticketId === current.current!.id) : -1;
  };

  const focusRow = (el: HTMLElement | undefined) => {
    if (!el) return;
    el.focus();
    el.scrollIntoView?.({ block: 'nearest' });
  };

  const backToList = () => {
    const els = rowElements();
    const i = currentIndex(els);
    if (i >= 0) focusRow(els[i]);
    else if (els[0]) focusRow(els[0]);
    else latest.current.root.current?.focus();
  };
  const back = useRef(backToList);
  useLayoutEffect(() => {
    back.current = backToList;
  });

  useEffect(() => {
    const onFocusIn = (e: FocusEvent) => {
      const row = e.target instanceof Element ? e.target.closest<HTMLElement>(ROW) : null;
      if (row && inside(latest.current.root.current, row)) {
        onRow.current = true;
        current.current = { id: row.dataset.ticketId ?? '', index: rowElements().indexOf(row) };
      } else onRow.current = inside(latest.current.panel.current, e.target);
    };
    document.addEventListener('focusin', onFocusIn);

    const target = (): Ticket | undefined => {
      const els = rowElements();
      const id = els[currentIndex(els)]?.dataset.ticketId;
      return id === undefined ? undefined : latest.current.rows.find((r) => r.id === id);
    };
    const move = (by: number) => {
      const els = rowElements();
      if (els.length === 0) return;
      const i = currentIndex(els);
      focusRow(els[i < 0 ? 0 : Math.min(els.length - 1, Math.max(0, i + by))]);
    };
    const change = (work: (t: Ticket) => Promise<string | null>, done: string) => () => {
      const t = target();
      if (!t || busy.current.has(t.id)) return;
      busy.current.add(t.id);
      void work(t)
        .then((failure) => showToast(failure ?? done, failure ? 'error' : 'success'))
        .finally(() => busy.current.delete(t.id));
    };
    const withTarget = (run: (t: Ticket) => void) => () => {
      const t = target();
      if (t) run(t);
    };
    // Arrows and Enter inside the open ticket belong to it.
    const notInPanel = (e: KeyboardEvent) => !inside(latest.current.panel.current, e.target);
    const arrowsOutsidePanel = (e: KeyboardEvent) => !e.key.startsWith('Arrow') || notInPanel(e);
    const ctl = () => latest.current.ctl;
    const unbind = [
      bindCommand('list.next', () => move(1), { when: arrowsOutsidePanel }),
      bindCommand('list.previous', () => move(-1), { when: arrowsOutsidePanel }),
      bindCommand(
        'list.open',
        withTarget((t) => latest.current.open(t)),
        { when: notInPanel },
      ),
      bindCommand(
        'list.reply',
        withTarget((t) => latest.current.open(t, 'reply')),
      ),
      bindCommand(
        'list.note',
        withTarget((t) => latest.current.open(t, 'note')),
      ),
      bindCommand(
        'list.assign',
        change((t) => ctl().assignToMe(t), 'Assigned to you'),
      ),
      bindCommand(
        'list.close',
        change((t) => ctl().closeTicket(t), 'Ticket closed'),
      ),
    ];
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      for (const off of unbind) off();
    };
    // Bound once; the handlers read the latest options.
  }, []);

  // A row that had the focus and went (closed, no longer in the filter), or a ticket beside the
  // list that closed with the focus in it, hands the focus to the row in its place; with no row
  // left it rests on the screen.
  const { rows, loading, tabs } = options;
  useLayoutEffect(() => {
    if (!onRow.current || !current.current) return;
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    const els = rowElements();
    if (els.length === 0) {
      if (!loading) latest.current.root.current?.focus();
      return;
    }
    const { id, index } = current.current;
    focusRow(els.find((e) => e.dataset.ticketId === id) ?? els[Math.min(index, els.length - 1)]);
    // Runs when the rows change; the refs are read as they are then.
  }, [rows, loading, tabs]);

  const [toList] = useState(() => () => back.current());
  return toList;
}
