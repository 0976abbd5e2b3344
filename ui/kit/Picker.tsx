// The searchable picker: a trigger showing the choice (or a muted placeholder) and a drop-down
// with a search box over a list of entries. The caller owns the entries and what typing does
// (filter in place, or load again from the server: `useSearchLoad`).
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Popover } from 'radix-ui';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { cx } from './cx';

// The search box mounts with the drop-down's content (inside a dialog, whose focus trap may
// take focus back): focusing is retried until it is there.
const FOCUS_RETRY_MS = 50;
const FOCUS_RETRY_FOR_MS = 700;

export interface PickerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The trigger's id, for a label that names it. */
  id?: string;
  /** The trigger's accessible name where no label names it; the list's name too. */
  label?: string;
  /** The choice's text; the placeholder shows, muted, while there is none. */
  chosen: string | null;
  placeholder: string;
  searchLabel: string;
  searchPlaceholder: string;
  search: string;
  onSearch: (text: string) => void;
  /** The entries (`PickerOption`s) in the list named `listLabel`. */
  listLabel: string;
  /** Shown in the list instead of the entries, when given ("No results found", "Loading…"). */
  empty?: string | null;
  children?: ReactNode;
}

export function Picker({
  open,
  onOpenChange,
  id,
  label,
  chosen,
  placeholder,
  searchLabel,
  searchPlaceholder,
  search,
  onSearch,
  listLabel,
  empty,
  children,
}: PickerProps) {
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);

  useEffect(() => {
    if (!open) return;
    const started = Date.now();
    const timer = setInterval(() => {
      const box = input.current;
      if (box) {
        // Focus already in the drop-down (the search box, or an entry the arrows reached) is
        // where the user put it: never take it back.
        if (!box.parentElement?.contains(document.activeElement)) box.focus();
        if (box.parentElement?.contains(document.activeElement)) clearInterval(timer);
      }
      if (Date.now() - started >= FOCUS_RETRY_FOR_MS) clearInterval(timer);
    }, FOCUS_RETRY_MS);
    return () => clearInterval(timer);
  }, [open]);

  // Up and down move between the search box and the entries.
  const move = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const items = Array.from(list.current?.querySelectorAll<HTMLButtonElement>('button') ?? []);
    if (items.length === 0) return;
    event.preventDefault();
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const next = event.key === 'ArrowDown' ? Math.min(items.length - 1, at + 1) : at - 1;
    if (next < 0) input.current?.focus();
    else items[next].focus();
  };

  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger asChild>
        <button
          type="button"
          id={id}
          aria-label={label}
          aria-haspopup="listbox"
          className="flex h-10 w-full items-center justify-between gap-2 rounded-md border border-line-strong bg-surface px-3 text-left text-sm text-fg focus-visible:outline-2 focus-visible:outline-focus"
        >
          <span className={cx('truncate', chosen === null && 'text-fg-muted')}>{chosen ?? placeholder}</span>
          <ChevronDown aria-hidden="true" size={16} className="shrink-0 text-fg-muted" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          // The search box takes focus as the drop-down opens, so keys typed straight after
          // opening reach it; the retry above covers a dialog's trap taking focus back.
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            input.current?.focus();
          }}
          onKeyDown={move}
          className="z-[70] w-[var(--radix-popover-trigger-width)] min-w-64 rounded-md border border-line bg-surface p-2 shadow-lg"
        >
          <input
            ref={input}
            type="search"
            aria-label={searchLabel}
            placeholder={searchPlaceholder}
            value={search}
            onChange={(e) => onSearch(e.target.value)}
            className="mb-2 h-9 w-full rounded-md border border-line-strong bg-surface px-2 text-sm text-fg focus:border-focus focus:outline-none"
          />
          <ul ref={list} role="listbox" aria-label={listLabel} className="max-h-60 overflow-y-auto">
            {empty ? <li className="px-2 py-1.5 text-sm text-fg-muted">{empty}</li> : children}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** One entry of a picker's list. */
export function PickerOption({
  selected,
  onSelect,
  className,
  children,
}: {
  selected: boolean;
  onSelect: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <li role="option" aria-selected={selected}>
      <button
        type="button"
        onClick={onSelect}
        className={cx(
          'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted focus:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus:bg-slate-800',
          className,
        )}
      >
        {children}
      </button>
    </li>
  );
}

/** The chosen entry's check mark; kept in place (transparent) on the others so the texts line up. */
export function PickerCheck({ on }: { on: boolean }) {
  return <Check aria-hidden="true" size={14} className={cx('shrink-0', on ? 'opacity-100' : 'opacity-0')} />;
}

/**
 * Entries loaded for a search text, each new text aborting the request before it; an answer
 * that comes after a newer request is dropped. Failures other than aborts are logged as `what`.
 */
export function useSearchLoad<T>(load: (text: string, signal: AbortSignal) => Promise<T[]>, what: string) {
  const [rows, setRows] = useState<T[] | null>(null);
  const [loading, setLoading] = useState(false);
  const request = useRef<AbortController | null>(null);

  useEffect(() => () => request.current?.abort(), []);

  const reload = (text: string) => {
    request.current?.abort();
    const controller = new AbortController();
    request.current = controller;
    setLoading(true);
    load(text, controller.signal)
      .then((next) => {
        if (!controller.signal.aborted) setRows(next);
      })
      .catch((error: unknown) => {
        const aborted = typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
        if (!controller.signal.aborted && !aborted) console.error(`Failed to load ${what}`, error);
      })
      .finally(() => {
        if (!controller.signal.aborted) setLoading(false);
      });
  };

  return { rows, loading, reload };
}
