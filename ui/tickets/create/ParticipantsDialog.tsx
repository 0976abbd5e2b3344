import { useEffect, useRef, useState } from 'react';
import Check from 'lucide-react/icons/check';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { participants as participantsApi } from '../detail/detailService';
import { peopleOf, type Person } from './form';

export type Kind = 'agent' | 'requester';

export interface ParticipantsDialogProps {
  nick: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  chosen: Record<Kind, Person[]>;
  onToggle: (kind: Kind, person: Person) => void;
}

/** Picks agents (by user id) and requesters (by contact id); the choices live in the form. */
export function ParticipantsDialog({ nick, open, onOpenChange, chosen, onToggle }: ParticipantsDialogProps) {
  const [kind, setKind] = useState<Kind>('agent');
  const [search, setSearch] = useState('');
  const [rows, setRows] = useState<Person[]>([]);
  const [loading, setLoading] = useState(false);
  const request = useRef<AbortController | null>(null);

  const load = (k: Kind, text: string) => {
    request.current?.abort();
    const controller = new AbortController();
    request.current = controller;
    setLoading(true);
    setRows([]);
    const t = text.trim();
    const call =
      k === 'agent'
        ? participantsApi.listAgents(nick, t, { signal: controller.signal })
        : participantsApi.listRequesters(nick, t, { signal: controller.signal });
    call
      .then((a) => {
        if (!controller.signal.aborted) setRows(a.success ? peopleOf(a.body.data, k === 'agent' ? 'user_id' : 'id') : []);
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.error('Failed to load participants', error);
      })
      .finally(() => {
        if (!controller.signal.aborted) setLoading(false);
      });
  };

  useEffect(() => {
    if (!open) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- opening starts from the current kind's full list
    setSearch('');
    load(kind, '');
    return () => request.current?.abort();
    // Only opening reloads here; switching kind and typing reload from their handlers.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const switchTo = (k: Kind) => {
    setKind(k);
    setSearch('');
    load(k, '');
  };

  const isChosen = (p: Person) => chosen[kind].some((c) => c.key === p.key);

  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Add Participants" description="Select agents and requesters for this ticket.">
      <div className="mt-3 space-y-3">
        <div className="flex gap-2" role="group" aria-label="Participant kind">
          <Button size="sm" variant={kind === 'agent' ? 'primary' : 'secondary'} aria-pressed={kind === 'agent'} onClick={() => switchTo('agent')}>
            Agents
          </Button>
          <Button size="sm" variant={kind === 'requester' ? 'primary' : 'secondary'} aria-pressed={kind === 'requester'} onClick={() => switchTo('requester')}>
            Requesters
          </Button>
        </div>
        <Input
          type="search"
          aria-label="Search by name or email..."
          placeholder="Search by name or email..."
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            load(kind, e.target.value);
          }}
        />
        <ul className="max-h-64 overflow-y-auto" aria-label={kind === 'agent' ? 'Agents' : 'Requesters'}>
          {loading ? (
            <li className="px-2 py-1.5 text-sm text-fg-muted">{kind === 'agent' ? 'Loading agents...' : 'Loading requesters...'}</li>
          ) : rows.length === 0 ? (
            <li className="px-2 py-1.5 text-sm text-fg-muted">No results found</li>
          ) : (
            rows.map((p) => (
              <li key={p.key}>
                <button
                  type="button"
                  aria-pressed={isChosen(p)}
                  onClick={() => onToggle(kind, p)}
                  className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted focus:bg-slate-100 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-focus dark:focus:bg-slate-800"
                >
                  <span className="min-w-0 flex-1">
                    <span className="block truncate">{p.name}</span>
                    {p.email ? <span className="block truncate text-xs text-fg-muted">{p.email}</span> : null}
                  </span>
                  <Check aria-hidden="true" size={14} className={cx(isChosen(p) ? 'opacity-100' : 'opacity-0')} />
                </button>
              </li>
            ))
          )}
        </ul>
        <div className="flex justify-end">
          <Button variant="primary" onClick={() => onOpenChange(false)}>
            Done
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
