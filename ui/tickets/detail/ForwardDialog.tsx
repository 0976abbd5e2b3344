import { useEffect, useState } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { participants as api } from './detailService';

export interface AgentChoice {
  id: string;
  user_id: string;
  name: string;
  email: string;
}

export function agentsOf(data: unknown): AgentChoice[] {
  const d = data as { items?: unknown } | unknown[] | null;
  const list = Array.isArray(d) ? d : d && Array.isArray((d as { items?: unknown }).items) ? (d as { items: unknown[] }).items : [];
  return list
    .filter((x): x is Record<string, unknown> => typeof x === 'object' && x !== null)
    .map((a) => ({ id: String(a.id ?? ''), user_id: String(a.user_id ?? ''), name: String(a.user_name || a.name || ''), email: String(a.email ?? '') }));
}

/** Loads the assignable agents, again 350 ms after the search text stops changing. */
export function useAssignableAgents(nick: string, active: boolean, search: string) {
  const [agents, setAgents] = useState<AgentChoice[]>([]);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!active) return;
    let live = true;
    const t = setTimeout(
      () => {
        setLoading(true);
        api
          .listAssignableAgents(nick, search)
          .then((a) => live && setAgents(a.success ? agentsOf(a.body.data) : []))
          .catch((e: unknown) => console.error('Forward error:', e))
          .finally(() => live && setLoading(false));
      },
      search ? 350 : 0,
    );
    return () => {
      live = false;
      clearTimeout(t);
    };
  }, [nick, active, search]);
  return { agents, loading };
}

export function ForwardDialog({
  nick,
  open,
  onOpenChange,
  assigneeId,
  onConfirm,
}: {
  nick: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  assigneeId: string;
  onConfirm: (agent: AgentChoice) => Promise<boolean>;
}) {
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<AgentChoice | null>(null);
  const { agents, loading } = useAssignableAgents(nick, open, search);
  useEffect(() => {
    if (open) {
      // Opening clears the search and the choice.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setSearch('');
      setChosen(null);
    }
  }, [open]);
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Forward Task">
      <div className="mt-3 space-y-3">
        <Input aria-label="Search agents..." placeholder="Search agents..." value={search} onChange={(e) => setSearch(e.target.value)} />
        {loading ? (
          <p className="text-sm text-fg-muted">Loading agents...</p>
        ) : agents.length === 0 ? (
          <p className="text-sm text-fg-muted">No agents found</p>
        ) : (
          <ul className="max-h-64 space-y-1 overflow-y-auto" aria-label="Agents">
            {agents.map((a) => {
              const assigned = assigneeId !== '' && (a.id === assigneeId || a.user_id === assigneeId);
              return (
                <li key={a.id}>
                  <button
                    type="button"
                    disabled={assigned}
                    aria-pressed={chosen?.id === a.id}
                    title={assigned ? 'This ticket is already assigned to this agent' : undefined}
                    onClick={() => setChosen(a)}
                    className={cx(
                      'flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted disabled:opacity-60',
                      chosen?.id === a.id && 'bg-accent-soft ring-1 ring-violet-300',
                    )}
                  >
                    <span aria-hidden="true" className="flex size-7 items-center justify-center rounded-full bg-line text-xs font-semibold">
                      {(a.name.trim()[0] ?? '?').toUpperCase()}
                    </span>
                    <span className="flex-1">
                      {a.name}
                      <span className="block text-xs text-fg-muted">{a.email}</span>
                    </span>
                    {assigned ? <span className="text-xs text-fg-muted">Assigned</span> : null}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button
            variant="primary"
            disabled={!chosen}
            onClick={async () => {
              if (chosen && (await onConfirm(chosen))) {
                setChosen(null);
                setSearch('');
              }
            }}
          >
            Confirm Forward
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
