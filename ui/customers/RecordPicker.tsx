import { useEffect, useRef, useState } from 'react';
import { Popover } from 'radix-ui';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { cx } from '../kit/cx';
import { pickerLabel, type Contact } from './contact';
import { isAbort } from '../session';

// The search box mounts with the drop-down's content; focusing is retried until it is there.
const FOCUS_RETRY_MS = 50;
const FOCUS_RETRY_FOR_MS = 700;

export interface RecordPickerProps {
  /** Accessible name of the trigger ("Organization", "Contact"). */
  label: string;
  id?: string;
  placeholder: string;
  searchPlaceholder: string;
  value: Contact | null;
  onChange: (record: Contact) => void;
  /** Entries to show before the first search. */
  initial?: Contact[];
  /** Loads the entries for a search text (page 1). */
  load: (text: string, signal: AbortSignal) => Promise<Contact[]>;
  /** A record never offered (the record being viewed). */
  excludeId?: string;
}

/** A drop-down of contact records with a search box that reloads on every keystroke. */
export function RecordPicker({ label, id, placeholder, searchPlaceholder, value, onChange, initial, load, excludeId }: RecordPickerProps) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [loaded, setLoaded] = useState<Contact[] | null>(null);
  const [loading, setLoading] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const request = useRef<AbortController | null>(null);

  const reload = (q: string) => {
    request.current?.abort();
    const controller = new AbortController();
    request.current = controller;
    setLoading(true);
    load(q, controller.signal)
      .then((rows) => {
        if (!controller.signal.aborted) setLoaded(rows);
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted && !isAbort(error)) console.error('Failed to load records', error);
      })
      .finally(() => {
        if (!controller.signal.aborted) setLoading(false);
      });
  };

  useEffect(() => () => request.current?.abort(), []);

  useEffect(() => {
    if (!open) return;
    const started = Date.now();
    const timer = setInterval(() => {
      if (input.current) {
        input.current.focus();
        if (document.activeElement === input.current) clearInterval(timer);
      }
      if (Date.now() - started >= FOCUS_RETRY_FOR_MS) clearInterval(timer);
    }, FOCUS_RETRY_MS);
    return () => clearInterval(timer);
  }, [open]);

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (next) {
      setText('');
      reload('');
    }
  };

  const entries = (loaded ?? initial ?? []).filter((c) => c.id && c.id !== excludeId);

  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger asChild>
        <button
          type="button"
          id={id}
          aria-label={label}
          className="flex h-10 w-full items-center justify-between gap-2 rounded-md border border-line-strong bg-surface px-3 text-left text-sm"
        >
          <span className={cx('truncate', !value && 'text-fg-muted')}>{value ? pickerLabel(value) : placeholder}</span>
          <ChevronDown aria-hidden="true" size={16} className="shrink-0 text-fg-muted" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          onOpenAutoFocus={(e) => e.preventDefault()}
          className="z-[70] w-[var(--radix-popover-trigger-width)] min-w-64 rounded-md border border-line bg-surface p-2 shadow-lg"
        >
          <input
            ref={input}
            type="search"
            aria-label={searchPlaceholder}
            placeholder={searchPlaceholder}
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              reload(e.target.value);
            }}
            className="mb-2 h-9 w-full rounded-md border border-line-strong bg-surface px-2 text-sm focus:border-focus focus:outline-none"
          />
          <ul role="listbox" aria-label={label} className="max-h-60 overflow-y-auto">
            {entries.length === 0 ? (
              <li className="px-2 py-1.5 text-sm text-fg-muted">{loading ? 'Loading…' : 'No results found'}</li>
            ) : (
              entries.map((c) => {
                const chosen = value?.id === c.id;
                return (
                  <li key={c.id} role="option" aria-selected={chosen}>
                    <button
                      type="button"
                      className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted focus:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus:bg-slate-800"
                      onClick={() => {
                        onChange(c);
                        setOpen(false);
                      }}
                    >
                      <Check aria-hidden="true" size={14} className={chosen ? 'opacity-100' : 'opacity-0'} />
                      <span className="truncate">{pickerLabel(c)}</span>
                    </button>
                  </li>
                );
              })
            )}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
