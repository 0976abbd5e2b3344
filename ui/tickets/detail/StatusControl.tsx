import { useEffect, useRef, useState } from 'react';
import Check from 'lucide-react/icons/check';
import ChevronDown from 'lucide-react/icons/chevron-down';
import Lock from 'lucide-react/icons/lock';
import { cx } from '../../kit/cx';
import { TONE_CLASSES, statusTone, type Link, type StatusOption } from './model';

export interface StatusControlProps {
  options: StatusOption[];
  currentId: string;
  statusName: string;
  /** The open project issue that locks the control, when one is linked. */
  lockedBy: Link | undefined;
  /** The open status's id once the ticket has progressed (it cannot be chosen then). */
  lockedOpenId: string | undefined;
  onLocked: (ref: string) => void;
  onChoose: (option: StatusOption) => void;
}

export function StatusControl({ options, currentId, statusName, lockedBy, lockedOpenId, onLocked, onChoose }: StatusControlProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const name = options.find((o) => o.id === currentId)?.name || statusName || 'Select status';
  const tone = TONE_CLASSES[statusTone(name)];

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const ref = lockedBy?.remote_ref ?? '';
  return (
    <div ref={root} className="relative">
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={`Status: ${name}`}
        title={lockedBy ? `Locked — OmberlyProjects bug ${ref} is still open` : undefined}
        onClick={() => (lockedBy ? onLocked(ref) : setOpen((v) => !v))}
        className={cx('inline-flex h-8 items-center gap-1.5 rounded-md border px-2.5 text-sm font-medium', tone.button)}
      >
        {lockedBy ? <Lock size={14} aria-hidden="true" /> : null}
        <span>{name}</span>
        {lockedBy ? <span>· {ref}</span> : <ChevronDown size={14} aria-hidden="true" />}
      </button>
      {open ? (
        <ul
          role="listbox"
          aria-label="Statuses"
          className="absolute left-0 z-30 mt-1 min-w-48 rounded-md border border-line bg-surface p-1 text-sm shadow-lg"
          onKeyDown={(e) => e.key === 'Escape' && setOpen(false)}
        >
          {options.map((o) => {
            const locked = o.id === lockedOpenId;
            const selected = o.id === currentId;
            return (
              <li key={o.id} role="option" aria-selected={selected} aria-disabled={locked || undefined}>
                <button
                  type="button"
                  className={cx(
                    'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left hover:bg-surface-muted',
                    locked && 'cursor-not-allowed opacity-60',
                  )}
                  onClick={() => {
                    setOpen(false);
                    onChoose(o);
                  }}
                >
                  <span aria-hidden="true" className={cx('size-2 rounded-full', TONE_CLASSES[statusTone(o.name)].dot)} />
                  <span className="flex-1">{o.name}</span>
                  {locked ? <span className="text-xs text-fg-muted">locked</span> : null}
                  {selected ? <Check size={14} aria-label="Current status" /> : null}
                </button>
              </li>
            );
          })}
        </ul>
      ) : null}
    </div>
  );
}
