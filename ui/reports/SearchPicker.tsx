// A search field that opens a list of people to pick from, and the chip that
// stands for the one picked. The list closes a moment after focus leaves, so a
// click on an entry still lands.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import X from 'lucide-react/icons/x';
import { cx } from '../kit/cx';
import { Input } from '../kit/Input';

export interface Choice {
  value: string;
  badge: string;
  label: string;
  email?: string;
  /** A short note at the end of the entry ("Agent", "Requester"). */
  note?: string;
}

export const CLOSE_DELAY_MS = 180;

export function SearchPicker({
  label,
  listLabel,
  placeholder,
  choicesFor,
  onPick,
}: {
  label: string;
  listLabel: string;
  placeholder: string;
  /** The entries for the search text, and the line shown when there is none to pick. */
  choicesFor: (text: string) => { choices: Choice[]; empty: string };
  onPick: (choice: Choice) => void;
}) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const listId = useId();
  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const { choices, empty } = choicesFor(text);
  const pick = (c: Choice) => {
    setOpen(false);
    setText('');
    onPick(c);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && choices.length > 0) {
      e.preventDefault();
      setOpen(true);
      setActive((i) => (i + (e.key === 'ArrowDown' ? 1 : choices.length - 1)) % choices.length);
    } else if (e.key === 'Enter' && open && choices.length > 0) {
      e.preventDefault();
      pick(choices[Math.min(active, choices.length - 1)]);
    } else if (e.key === 'Escape') {
      setOpen(false);
    }
  };
  return (
    <div className="relative">
      <Input
        role="combobox"
        aria-label={label}
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && choices.length > 0 ? `${listId}-${active}` : undefined}
        placeholder={placeholder}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setActive(0);
          setOpen(true);
        }}
        onFocus={() => {
          clearTimeout(closeTimer.current);
          setOpen(true);
        }}
        onBlur={() => {
          closeTimer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
        }}
        onKeyDown={onKey}
      />
      {open && (
        <ul
          id={listId}
          role="listbox"
          aria-label={listLabel}
          className="absolute z-20 mt-1 max-h-72 w-full overflow-auto rounded-md border border-slate-200 bg-white py-1 shadow-lg dark:border-slate-700 dark:bg-slate-900"
        >
          {choices.map((c, i) => (
            <li
              key={c.value}
              id={`${listId}-${i}`}
              role="option"
              aria-selected={i === active}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => pick(c)}
              className={cx('flex cursor-pointer items-center gap-2 px-3 py-1.5 text-sm', i === active && 'bg-violet-50 dark:bg-violet-900/30')}
            >
              <span className="w-8 shrink-0 rounded-full bg-slate-100 text-center text-xs font-semibold dark:bg-slate-800">{c.badge}</span>
              <span className="min-w-0 flex-1">
                <span className="block truncate">{c.label}</span>
                {c.email && <span className="block truncate text-xs text-fg-muted">{c.email}</span>}
              </span>
              {c.note && <span className="shrink-0 text-xs text-fg-muted">{c.note}</span>}
            </li>
          ))}
          {empty && <li className="px-3 py-1.5 text-sm text-fg-muted">{empty}</li>}
        </ul>
      )}
    </div>
  );
}

export function PickedChip({
  badge,
  name,
  email,
  clearLabel,
  onClear,
}: {
  badge: string;
  name: string;
  email?: string;
  clearLabel: string;
  onClear: () => void;
}) {
  return (
    <div className="flex min-h-10 items-center gap-2 rounded-md border border-slate-300 bg-white px-2 dark:border-slate-600 dark:bg-slate-800">
      <span className="rounded-full bg-violet-100 px-1.5 text-xs font-semibold text-violet-800 dark:bg-violet-900/50 dark:text-violet-200">{badge}</span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm">{name}</span>
        {email && <span className="block truncate text-xs text-fg-muted">{email}</span>}
      </span>
      <button type="button" aria-label={clearLabel} className="rounded p-1 hover:bg-slate-100 dark:hover:bg-slate-700" onClick={onClear}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
