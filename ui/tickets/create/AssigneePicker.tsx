import { useEffect, useRef, useState } from 'react';
import { Popover } from 'radix-ui';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { cx } from '../../kit/cx';
import { participants } from '../detail/detailService';
import { peopleOf, type Person } from './form';

export const personLabel = (p: Person) => (p.email ? `${p.name} (${p.email})` : p.name);

/** The assigned-agent choice: a search box over the assignable agents and a "— None —" entry. */
export function AssigneePicker({ nick, value, onChange }: { nick: string; value: Person | null; onChange: (p: Person | null) => void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [rows, setRows] = useState<Person[]>([]);
  const request = useRef<AbortController | null>(null);

  const load = (q: string) => {
    request.current?.abort();
    const controller = new AbortController();
    request.current = controller;
    participants
      .listAssignableAgents(nick, q, { signal: controller.signal })
      .then((a) => {
        if (!controller.signal.aborted) setRows(a.success ? peopleOf(a.body.data, 'id') : []);
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.error('Failed to load assignable agents', error);
      });
  };

  useEffect(() => {
    load('');
    return () => request.current?.abort();
    // Loaded once on entry; opening and typing reload from their handlers.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nick]);

  const choose = (p: Person | null) => {
    onChange(p);
    setOpen(false);
  };
  const entry = 'w-full rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted focus:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus:bg-slate-800';

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) {
          setText('');
          load('');
        }
      }}
    >
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label="Assigned Agent"
          className="flex h-10 w-full items-center justify-between gap-2 rounded-md border border-line-strong bg-surface px-3 text-left text-sm"
        >
          <span className={cx('truncate', !value && 'text-fg-muted')}>{value ? personLabel(value) : 'Select agent'}</span>
          <ChevronDown aria-hidden="true" size={16} className="shrink-0 text-fg-muted" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          className="z-[70] w-[var(--radix-popover-trigger-width)] min-w-64 rounded-md border border-line bg-surface p-2 shadow-lg"
        >
          <input
            type="search"
            aria-label="Search agent..."
            placeholder="Search agent..."
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              load(e.target.value);
            }}
            className="mb-2 h-9 w-full rounded-md border border-line-strong bg-surface px-2 text-sm focus:border-focus focus:outline-none"
          />
          <ul role="listbox" aria-label="Assigned Agent" className="max-h-60 overflow-y-auto">
            <li role="option" aria-selected={!value}>
              <button type="button" className={entry} onClick={() => choose(null)}>
                — None —
              </button>
            </li>
            {rows.map((p) => (
              <li key={p.key} role="option" aria-selected={value?.key === p.key}>
                <button type="button" className={cx(entry, 'truncate')} onClick={() => choose(p)}>
                  {personLabel(p)}
                </button>
              </li>
            ))}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
