// The scrolling list of the conversation: older pages on reaching the top,
// day separators, the messages and, after them, the outbox. Only a window of
// rows is in the DOM however far back the reader goes; the messages held in
// memory come back into it on the way down.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../../kit/Button';
import { dayKey, dayLabel, seenAt } from './compose';
import { MessageRow, OutboxRow, type EditState, type RowActions } from './MessageRow';
import type { OutboxEntry } from './outbox';
import { PAGE_SIZE, SYSTEM_MESSAGE, type ChatMessage, type ChatParticipant } from './types';

/** Rows kept in the DOM: three pages. */
export const WINDOW_ROWS = 3 * PAGE_SIZE;
/** How near an edge (px) the window moves on. */
const EDGE = 80;

export interface MessageListProps {
  messages: ChatMessage[];
  outbox: OutboxEntry[];
  participants: ChatParticipant[];
  me: string | null;
  loading: boolean;
  hasMore: boolean;
  loadingOlder: boolean;
  /** Resolves true when older messages were put before the shown ones. */
  onLoadOlder(): Promise<boolean>;
  editing: EditState | null;
  deleting: string | null;
  highlight: string | null;
  serverUrl: string;
  actions: RowActions;
  onRetry(clientId: string): void;
  onDiscard(clientId: string): void;
  /** Raised by the conversation when it wants the view at the end (a refresh). */
  endSignal: number;
}

export function MessageList(p: MessageListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  /** The row at the top of the view and its distance from the top, kept across a change of the rows shown. */
  const anchor = useRef<{ id: string; top: number } | null>(null);
  /** The reader asked for an older page from the server: the window follows it up when it comes. */
  const olderFirst = useRef<string | null>(null);
  /** Where the window is on its way to after an older page came. */
  const moving = useRef<number | null>(null);
  // Messages held after the window's last row; 0 keeps the window at the newest.
  const [fromEnd, setFromEnd] = useState(0);
  const total = p.messages.length;
  const end = Math.max(0, total - fromEnd);
  const start = Math.max(0, end - WINDOW_ROWS);
  const shown = useMemo(() => p.messages.slice(start, end), [p.messages, start, end]);
  const atNewest = end === total;
  // While the view travels to the end by itself (a smooth scroll starts at the top on first
  // load), its scroll events pass near the top without the reader asking for older messages.
  const scrollingToEnd = useRef(false);

  const scrollToEnd = useCallback((smooth = false) => {
    const el = listRef.current;
    if (!el) return;
    if (el.scrollHeight - el.clientHeight - el.scrollTop > 1) scrollingToEnd.current = true;
    el.scrollTo?.({ top: el.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
  }, []);
  const readerScrolls = () => {
    scrollingToEnd.current = false;
  };

  useLayoutEffect(() => {
    const t = setTimeout(() => scrollToEnd(), 100);
    return () => clearTimeout(t);
  }, [scrollToEnd]);

  /** Remembers the first row in view, so the rows around it can change without moving it. */
  const keepAnchor = () => {
    const el = listRef.current;
    if (!el) return;
    const rows = el.querySelectorAll<HTMLElement>('[id^="chat-message-"]');
    let row: HTMLElement | undefined;
    for (const r of rows) {
      row = r;
      if (r.offsetTop + r.offsetHeight > el.scrollTop) break;
    }
    anchor.current = row ? { id: row.id, top: row.offsetTop - el.scrollTop } : null;
  };

  // Older messages came from the server: the window moves up over them.
  const firstId = p.messages[0]?.id;
  useLayoutEffect(() => {
    const before = olderFirst.current;
    if (before === null) return;
    const i = p.messages.findIndex((m) => m.id === before);
    if (i <= 0) return;
    olderFirst.current = null;
    // The window starts at the oldest row; the anchored row waits for it.
    const target = Math.max(0, total - WINDOW_ROWS);
    moving.current = target;
    setFromEnd(target);
  }, [firstId, p.messages, total]);

  const count = p.messages.length + p.outbox.length;
  // A change in the number of messages scrolls to the end, unless older ones were just put before.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    if (anchor.current !== null || olderFirst.current !== null) return;
    setFromEnd(0);
    scrollToEnd(true);
  }, [count, p.endSignal, scrollToEnd]);

  // After the window moved, the anchored row goes back where the reader saw it.
  useLayoutEffect(() => {
    const el = listRef.current;
    const a = anchor.current;
    if (!el || !a || olderFirst.current !== null) return;
    if (moving.current !== null && moving.current !== fromEnd) return;
    moving.current = null;
    anchor.current = null;
    const row = document.getElementById(a.id);
    scrollingToEnd.current = false;
    if (row) el.scrollTop = row.offsetTop - a.top;
  }, [start, end, fromEnd]);

  const loadOlder = () => {
    if (start > 0) {
      // Older rows are held: back into the window from memory.
      keepAnchor();
      setFromEnd((n) => Math.min(total - Math.min(total, WINDOW_ROWS), n + PAGE_SIZE));
      return;
    }
    if (!p.hasMore || p.loadingOlder) return;
    keepAnchor();
    olderFirst.current = firstId ?? null;
    void p.onLoadOlder().then((added) => {
      if (added) return;
      olderFirst.current = null;
      anchor.current = null;
    });
  };

  const loadNewer = () => {
    if (fromEnd === 0) return;
    keepAnchor();
    setFromEnd((n) => Math.max(0, n - PAGE_SIZE));
  };

  // A highlighted message (a quote's original) outside the window is brought into it.
  const highlightAt = p.highlight ? p.messages.findIndex((m) => m.id === p.highlight) : -1;
  const revealed = useRef<string | null>(null);
  const handled = useRef<string | null>(null);
  useLayoutEffect(() => {
    // Once per highlight: the reader may scroll away from it while it lasts.
    if (p.highlight === handled.current) return;
    handled.current = p.highlight;
    if (highlightAt < 0 || (highlightAt >= start && highlightAt < end)) return;
    revealed.current = p.highlight;
    // The highlight is the parent's; the window follows it before the frame is painted.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setFromEnd(Math.max(0, total - Math.min(total, highlightAt + WINDOW_ROWS / 2)));
  }, [highlightAt, start, end, total, p.highlight]);
  useLayoutEffect(() => {
    if (!revealed.current || highlightAt < start || highlightAt >= end) return;
    document.getElementById(`chat-message-${revealed.current}`)?.scrollIntoView?.({ block: 'center' });
    revealed.current = null;
  }, [highlightAt, start, end]);

  const days = useMemo(() => shown.map((m) => dayKey(m.created_at)), [shown]);

  return (
    <div
      ref={listRef}
      role="log"
      aria-label="Messages"
      className="min-h-0 flex-1 overflow-y-auto px-2.5 py-2"
      onScroll={(e) => {
        const el = e.currentTarget;
        if (scrollingToEnd.current) {
          if (el.scrollHeight - el.clientHeight - el.scrollTop <= 1) scrollingToEnd.current = false;
          return;
        }
        if (el.scrollTop < EDGE) loadOlder();
        else if (el.scrollHeight - el.clientHeight - el.scrollTop < EDGE) loadNewer();
      }}
      onScrollEnd={(e) => {
        // Rows measured on the way in can move the end: finish the trip there.
        const el = e.currentTarget;
        if (scrollingToEnd.current && el.scrollHeight - el.clientHeight - el.scrollTop > 1) el.scrollTop = el.scrollHeight;
        scrollingToEnd.current = false;
      }}
      // The reader takes over.
      onWheel={readerScrolls}
      onTouchStart={readerScrolls}
      onPointerDown={readerScrolls}
      onKeyDown={readerScrolls}
    >
      {(p.hasMore || start > 0) && (
        <div className="my-2 text-center">
          {p.loadingOlder ? (
            <span className="text-xs text-fg-muted">Loading older messages...</span>
          ) : (
            <Button variant="ghost" size="sm" onClick={loadOlder}>
              Load older messages
            </Button>
          )}
        </div>
      )}
      {count === 0 && !p.loading && <p className="my-8 text-center text-sm text-fg-muted">No messages yet. Start the conversation!</p>}
      {shown.map((m, i) => {
        const day = days[i];
        const separator = day !== '' && day !== (i > 0 ? days[i - 1] : '') ? dayLabel(m.created_at!) : null;
        const own = !!p.me && m.sender_id === p.me;
        return (
          <MessageRow
            key={m.id ?? `i${start + i}`}
            message={m}
            separator={separator}
            own={own}
            seen={own && m.type !== SYSTEM_MESSAGE ? seenAt(m, p.participants, p.me) : null}
            highlighted={!!m.id && p.highlight === m.id}
            editing={p.editing && p.editing.id === m.id ? p.editing : null}
            deleting={!!m.id && p.deleting === m.id}
            serverUrl={p.serverUrl}
            actions={p.actions}
          />
        );
      })}
      {atNewest && p.outbox.map((e) => <OutboxRow key={e.client_id} entry={e} onRetry={p.onRetry} onDiscard={p.onDiscard} />)}
    </div>
  );
}
