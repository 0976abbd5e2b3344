// The scrolling list of the conversation: older pages on reaching the top,
// day separators, the messages and, after them, the outbox.
import { useCallback, useLayoutEffect, useMemo, useRef } from 'react';
import { Button } from '../../kit';
import { dayKey, dayLabel, seenAt } from './compose';
import { MessageRow, OutboxRow, type EditState, type RowActions } from './MessageRow';
import type { OutboxEntry } from './outbox';
import { SYSTEM_MESSAGE, type ChatMessage, type ChatParticipant } from './types';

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
  const restoreOffset = useRef<number | null>(null);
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

  const count = p.messages.length + p.outbox.length;
  // A change in the number of messages scrolls to the end, unless older ones were just put before.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    if (restoreOffset.current !== null) {
      const offset = restoreOffset.current;
      restoreOffset.current = null;
      requestAnimationFrame(() => {
        scrollingToEnd.current = false;
        el.scrollTop = el.scrollHeight - offset;
      });
      return;
    }
    scrollToEnd(true);
  }, [count, p.endSignal, scrollToEnd]);

  const loadOlder = () => {
    if (!p.hasMore || p.loadingOlder) return;
    const el = listRef.current;
    restoreOffset.current = el ? el.scrollHeight - el.scrollTop : null;
    void p.onLoadOlder().then((added) => {
      if (!added) restoreOffset.current = null;
    });
  };

  const days = useMemo(() => p.messages.map((m) => dayKey(m.created_at)), [p.messages]);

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
        if (el.scrollTop < 80) loadOlder();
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
      {p.hasMore && (
        <div className="my-2 text-center">
          {p.loadingOlder ? (
            <span className="text-xs text-fg-muted">Loading older messages...</span>
          ) : (
            <Button variant="ghost" size="sm" onClick={loadOlder}>Load older messages</Button>
          )}
        </div>
      )}
      {count === 0 && !p.loading && <p className="my-8 text-center text-sm text-fg-muted">No messages yet. Start the conversation!</p>}
      {p.messages.map((m, i) => {
        const day = days[i];
        const separator = day !== '' && day !== (i > 0 ? days[i - 1] : '') ? dayLabel(m.created_at!) : null;
        const own = !!p.me && m.sender_id === p.me;
        return (
          <MessageRow
            key={m.id ?? `i${i}`}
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
      {p.outbox.map((e) => (
        <OutboxRow key={e.client_id} entry={e} onRetry={p.onRetry} onDiscard={p.onDiscard} />
      ))}
    </div>
  );
}
