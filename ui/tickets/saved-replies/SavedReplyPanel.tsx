// The composer's saved-reply panel: a search box over the organization's replies.
import { useState, type KeyboardEvent } from 'react';
import { cx } from '../../kit/cx';
import { matchReplies, type SavedReply } from './savedReplies';
import type { SavedRepliesState } from './useSavedReplies';

export function SavedReplyPanel({ state, onChoose, onClose }: { state: SavedRepliesState; onChoose(r: SavedReply): void; onClose(): void }) {
  const [query, setQuery] = useState('');
  const [index, setIndex] = useState(0);
  const shown = matchReplies(state.items, query);
  const active = Math.min(index, Math.max(shown.length - 1, 0));

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (shown.length > 0) setIndex((active + (e.key === 'ArrowDown' ? 1 : -1) + shown.length) % shown.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (shown[active]) onChoose(shown[active]);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  const note = state.loading
    ? 'Loading saved replies…'
    : state.error || (state.items.length === 0 ? 'No saved replies yet.' : shown.length === 0 ? 'No saved replies match your search.' : '');
  return (
    <div className="absolute bottom-full left-0 z-10 mb-1 w-80 rounded border border-slate-200 bg-white p-2 shadow dark:border-slate-700 dark:bg-slate-900">
      <input
        autoFocus
        type="search"
        aria-label="Search saved replies"
        placeholder="Search saved replies…"
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setIndex(0);
        }}
        onKeyDown={onKey}
        // Only a list on view can be named.
        aria-controls={note ? undefined : 'saved-reply-options'}
        aria-activedescendant={!note && shown[active] ? `saved-reply-${shown[active].id}` : undefined}
        className="mb-1 h-8 w-full rounded border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-900"
      />
      {note ? (
        <p role="status" className="px-1 py-2 text-sm text-slate-600 dark:text-slate-300">
          {note}
        </p>
      ) : (
        <ul id="saved-reply-options" role="listbox" aria-label="Saved replies" className="max-h-60 overflow-y-auto">
          {shown.map((r, i) => (
            <li
              key={r.id}
              id={`saved-reply-${r.id}`}
              role="option"
              aria-selected={i === active}
              className={cx('cursor-pointer rounded px-2 py-1 text-sm', i === active && 'bg-sky-50 dark:bg-sky-900/40')}
              onMouseDown={(e) => {
                e.preventDefault();
                onChoose(r);
              }}
            >
              <span className="font-medium">{r.title}</span>
              <span className="block truncate text-xs text-slate-600 dark:text-slate-300">{r.body}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
