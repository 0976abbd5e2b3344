import { useEffect, useRef, useState } from 'react';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { confirmed } from '../api';
import { participants as participantsApi } from './detailService';
import { isAssignedParticipant, orderParticipants, type Participant } from './model';
import { answerMessage } from '../../session';

const initial = (name: string) => (name.trim()[0] ?? '?').toUpperCase();

export function ParticipantList({
  list,
  loading,
  assigneeName,
  onRemove,
  onAdd,
  panel,
  emptyHint,
}: {
  list: Participant[];
  loading: boolean;
  assigneeName: string;
  onRemove: (p: Participant) => void;
  onAdd: () => void;
  panel?: boolean;
  /** The line under "No participants yet"; the panel's own when absent. */
  emptyHint?: string;
}) {
  const hint = emptyHint ?? (panel ? 'Add agents or requesters below' : '');
  const ordered = orderParticipants(list, assigneeName);
  return (
    <section aria-label="Participants" className="space-y-2">
      <h2 className="text-sm font-semibold">Participants{list.length > 0 ? <span className="ml-1 text-fg-muted">{list.length}</span> : null}</h2>
      {loading ? (
        <div className="space-y-2" aria-busy="true">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-8 animate-pulse rounded bg-surface-muted" />
          ))}
        </div>
      ) : ordered.length === 0 ? (
        <p className="text-sm text-fg-muted">No participants yet{hint ? <span className="block text-xs">{hint}</span> : null}</p>
      ) : (
        <ul className="space-y-1">
          {ordered.map((p) => (
            <li key={p.id} className="flex items-center gap-2 text-sm">
              <span aria-hidden="true" className="flex size-7 items-center justify-center rounded-full bg-line text-xs font-semibold">
                {initial(p.user_name)}
              </span>
              <span className="min-w-0 flex-1 truncate">
                {p.user_name}
                {isAssignedParticipant(p, assigneeName) ? <span className="ml-1 text-xs text-fg-muted">(Assigned)</span> : null}
                <span className="block text-xs text-fg-muted">{p.type === 2 ? 'Agent' : 'Requester'}</span>
              </span>
              <Button variant="ghost" size="icon" aria-label="Remove participant" onClick={() => onRemove(p)}>
                <Trash2 size={14} />
              </Button>
            </li>
          ))}
        </ul>
      )}
      <Button size="sm" onClick={onAdd}>
        Add Participant
      </Button>
    </section>
  );
}

type Mode = 'agent' | 'requester';
interface Person {
  key: string;
  name: string;
  email: string;
}

function peopleOf(data: unknown, mode: Mode): Person[] {
  const list = Array.isArray(data) ? data : [];
  return list
    .filter((x): x is Record<string, unknown> => typeof x === 'object' && x !== null)
    .map((x) => ({
      key: String((mode === 'agent' ? x.user_id : x.id) ?? ''),
      name: String(x.user_name || x.name || ''),
      email: String(x.email ?? ''),
    }));
}

/** Adds agents (by user id) or requesters (by contact id) to the ticket, all at once. */
export function AddParticipantDialog({
  nick,
  ticketId,
  open,
  onOpenChange,
  onAdded,
  searchDelay = 350,
}: {
  nick: string;
  ticketId: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onAdded: () => void;
  /** How long the search waits after the last keystroke. */
  searchDelay?: number;
}) {
  const [mode, setMode] = useState<Mode>('agent');
  const [search, setSearch] = useState('');
  const [rows, setRows] = useState<Person[]>([]);
  const [loading, setLoading] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [selected, setSelected] = useState<Record<Mode, string[]>>({ agent: [], requester: [] });
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const seq = useRef(0);
  const pause = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [error, setError] = useState('');

  const load = (m: Mode, text: string) => {
    const n = ++seq.current;
    setLoading(true);
    const call = m === 'agent' ? participantsApi.listAgents(nick, text) : participantsApi.listRequesters(nick, text);
    call
      .then((a) => {
        if (n === seq.current) setRows(a.success ? peopleOf(a.body.data, m) : []);
      })
      .catch((e: unknown) => console.error('Add error:', e))
      .finally(() => n === seq.current && setLoading(false));
  };

  const stopPause = () => {
    if (pause.current) clearTimeout(pause.current);
    pause.current = null;
  };
  useEffect(() => stopPause, []);

  useEffect(() => {
    if (!open) return;
    // Opening resets the lists, the search and the selections.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setMode('agent');
    setSearch('');
    setRows([]);
    setSelected({ agent: [], requester: [] });
    setHighlight(0);
    setError('');
    stopPause();
    load('agent', '');
    // Opening resets everything; the loader is stable enough for this.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // Every keystroke restarts the pause, the first one after opening or switching included.
  const typed = (text: string) => {
    setSearch(text);
    stopPause();
    pause.current = setTimeout(() => {
      pause.current = null;
      load(mode, text);
      setHighlight(0);
    }, searchDelay);
  };

  useEffect(() => {
    list.current?.children[highlight]?.scrollIntoView?.({ block: 'nearest' });
  }, [highlight]);

  const switchMode = (m: Mode) => {
    setMode(m);
    stopPause();
    setSearch('');
    setRows([]);
    setHighlight(0);
    load(m, '');
    input.current?.focus();
  };

  const toggle = (key: string) => setSelected((s) => ({ ...s, [mode]: s[mode].includes(key) ? s[mode].filter((k) => k !== key) : [...s[mode], key] }));

  const add = async (ids: string[]) => {
    if (ids.length === 0) return;
    setError('');
    let refused: string | null = null;
    let added = 0;
    const answers = await Promise.allSettled(
      ids.map((id) => participantsApi.addTicketParticipant(nick, ticketId, { type: mode === 'agent' ? 2 : 0, user_id: id })),
    );
    for (const r of answers) {
      if (r.status === 'rejected') {
        console.error('Add error:', r.reason);
        refused ??= 'Could not reach the server. Check your connection and try again.';
      } else if (!confirmed(r.value)) {
        console.error('Add error:', r.value.status, r.value.body.message);
        refused ??= answerMessage(r.value, 'The participant could not be added.');
      } else added += 1;
    }
    if (added > 0) onAdded();
    // A refusal keeps the dialog open with its reason; those that were added are no longer selected.
    if (refused !== null) {
      setError(refused);
      return;
    }
    setSelected({ agent: [], requester: [] });
    setSearch('');
    onOpenChange(false);
  };

  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setHighlight((h) => Math.min(h + 1, Math.max(rows.length - 1, 0)));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setHighlight((h) => Math.max(h - 1, 0));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      const current = selected[mode];
      if (current.length === 0 && rows[highlight]) void add([rows[highlight].key]);
      else void add(current);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Add Participant"
      onOpenAutoFocus={(e) => {
        e.preventDefault();
        input.current?.focus();
      }}
    >
      <div className="mt-3 space-y-3">
        <div className="flex gap-2" role="group" aria-label="Participant kind">
          {(['agent', 'requester'] as const).map((m) => (
            <Button key={m} size="sm" variant={mode === m ? 'primary' : 'secondary'} aria-pressed={mode === m} onClick={() => switchMode(m)}>
              {m === 'agent' ? 'Agent' : 'Requester'}
            </Button>
          ))}
        </div>
        <Input
          ref={input}
          aria-label="Search by name or email..."
          placeholder="Search by name or email..."
          value={search}
          onChange={(e) => typed(e.target.value)}
          onKeyDown={onKey}
        />
        {loading ? (
          <p className="text-sm text-fg-muted">{mode === 'agent' ? 'Loading agents...' : 'Loading requesters...'}</p>
        ) : rows.length === 0 ? (
          <p className="text-sm text-fg-muted">No results found</p>
        ) : (
          <ul ref={list} role="listbox" aria-label="People" aria-multiselectable="true" className="max-h-60 overflow-y-auto">
            {rows.map((p, i) => (
              <li
                key={p.key}
                role="option"
                aria-selected={selected[mode].includes(p.key)}
                onMouseEnter={() => setHighlight(i)}
                onClick={() => {
                  setHighlight(i);
                  toggle(p.key);
                }}
                className={cx(
                  'cursor-pointer rounded px-2 py-1.5 text-sm',
                  i === highlight && 'bg-surface-muted',
                  selected[mode].includes(p.key) && 'font-semibold',
                )}
              >
                {p.name}
                <span className="block text-xs text-fg-muted">{p.email}</span>
              </li>
            ))}
          </ul>
        )}
        {error && (
          <p role="alert" className="text-sm text-red-700 dark:text-red-400">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button variant="primary" disabled={selected[mode].length === 0} onClick={() => void add(selected[mode])}>
            Add Participant
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
