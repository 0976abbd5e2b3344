import { useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Popover } from 'radix-ui';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { cx } from '../kit/cx';
import type { PhoneCountry } from './accountApi';

/** A searchable list of countries; choosing one closes the list and returns focus to its trigger. */
export function CountryPicker({
  id,
  countries,
  value,
  onChange,
}: {
  id: string;
  countries: PhoneCountry[];
  value: PhoneCountry | undefined;
  onChange: (country: PhoneCountry) => void;
}) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const list = useRef<HTMLUListElement>(null);
  const shown = useMemo(() => {
    const q = text.trim().toLowerCase();
    return q ? countries.filter((c) => c.name.toLowerCase().includes(q) || c.phone_number_code.includes(q)) : countries;
  }, [countries, text]);

  const choose = (country: PhoneCountry) => {
    onChange(country);
    setOpen(false);
    setText('');
  };

  // Up and down move between the search box and the entries.
  const move = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const items = Array.from(list.current?.querySelectorAll<HTMLButtonElement>('button') ?? []);
    if (items.length === 0) return;
    event.preventDefault();
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const next = event.key === 'ArrowDown' ? Math.min(items.length - 1, at + 1) : at - 1;
    if (next < 0) (event.currentTarget.querySelector('input') as HTMLInputElement | null)?.focus();
    else items[next].focus();
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          id={id}
          type="button"
          aria-haspopup="listbox"
          className="flex h-10 w-full items-center justify-between rounded-md border border-line-strong bg-surface px-3 text-left text-sm text-fg focus-visible:outline-2 focus-visible:outline-focus"
        >
          <span className={value ? '' : 'text-fg-muted'}>{value ? value.name : 'Select a country...'}</span>
          <ChevronDown size={16} aria-hidden="true" className="text-fg-muted" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          onKeyDown={move}
          className="z-50 w-[var(--radix-popover-trigger-width)] min-w-64 rounded-md border border-line bg-surface p-2 shadow-lg"
        >
          <input
            autoFocus
            aria-label="Search country"
            value={text}
            onChange={(e) => setText(e.target.value)}
            placeholder="Search country..."
            className="mb-2 h-9 w-full rounded-md border border-line-strong bg-white px-2 text-sm text-fg focus:border-focus focus:outline-none dark:bg-slate-950"
          />
          {shown.length === 0 ? (
            <p className="px-2 py-3 text-sm text-fg-muted">No country found.</p>
          ) : (
            <ul ref={list} role="listbox" aria-label="Countries" className="max-h-60 overflow-y-auto">
              {shown.map((c) => (
                <li key={c.id} role="option" aria-selected={c.id === value?.id}>
                  <button
                    type="button"
                    onClick={() => choose(c)}
                    className="flex w-full items-center justify-between gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted focus:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus:bg-slate-800"
                  >
                    <span>{c.name}</span>
                    <span className="flex items-center gap-2 text-fg-muted">
                      {c.phone_number_code}
                      <Check size={14} aria-hidden="true" className={cx(c.id === value?.id ? 'opacity-100' : 'opacity-0')} />
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
