import { useEffect, useRef, useState } from 'react';
import { DropdownMenu as M } from 'radix-ui';
import ChevronDown from 'lucide-react/icons/chevron-down';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { agents as agentsApi } from '../../team/agents/agentsService';
import { listItems } from '../../session';
import type { Ticket } from '../ticket';
import type { Choice } from '../list/lookups';
import { agentName } from '../list/model';
import { applyBulk, type BulkChange, type BulkResult } from './bulk';
import { keyLabel } from '../../shell/actions/registry';

interface Agent {
  id: string;
  name: string;
  userId: string;
}

function useAgents(nick: string): Agent[] {
  const [list, setList] = useState<Agent[]>([]);
  useEffect(() => {
    const c = new AbortController();
    agentsApi
      .list(nick, { page: 1, limit: 200 }, { signal: c.signal })
      .then((a) => {
        if (c.signal.aborted || !a.success) return;
        const rows = listItems(a.body).filter(
          (r): r is Record<string, unknown> => typeof r === 'object' && r !== null && (r as Record<string, unknown>).id != null,
        );
        setList(rows.map((r) => ({ id: String(r.id), name: agentName(r), userId: r.user_id == null ? '' : String(r.user_id) })));
      })
      .catch((e: unknown) => !c.signal.aborted && console.error('[API] fetchAgents error:', e));
    return () => c.abort();
  }, [nick]);
  return list;
}

type Pick = { kind: 'agent' } | { kind: 'status' } | null;

export interface BulkBarProps {
  nick: string;
  userId: string;
  selected: string[];
  rows: Ticket[];
  statuses: Choice[];
  menuOpen: boolean;
  onMenuOpenChange: (open: boolean) => void;
  onAll: () => void;
  onClear: () => void;
  /** The tickets that failed stay selected so they can be tried again. */
  onDone: (result: BulkResult) => void;
}

/** "{n} selected", "All", "Clear" and "Action" with its assignments and status change. */
export function BulkBar({ nick, userId, selected, rows, statuses, menuOpen, onMenuOpenChange, onAll, onClear, onDone }: BulkBarProps) {
  const agents = useAgents(nick);
  const [pick, setPick] = useState<Pick>(null);
  const [choice, setChoice] = useState('');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [report, setReport] = useState<{ ok: number; failed: { id: string; message: string }[] } | null>(null);
  const actionRef = useRef<HTMLButtonElement>(null);
  const allRef = useRef<HTMLButtonElement>(null);
  // After a change the focus returns to the bar once it has rendered its new state.
  const [refocus, setRefocus] = useState(0);
  useEffect(() => {
    if (refocus === 0) return;
    if (actionRef.current && !actionRef.current.disabled) actionRef.current.focus();
    else allRef.current?.focus();
  }, [refocus]);
  const me = agents.find((a) => a.userId !== '' && a.userId === userId);
  const label = (id: string) => rows.find((r) => r.id === id)?.ticket_number ?? id;

  const run = async (change: BulkChange) => {
    const ids = [...selected];
    if (ids.length === 0) return;
    setReport(null);
    setProgress({ done: 0, total: ids.length });
    try {
      const result = await applyBulk(nick, ids, change, (done, total) => setProgress({ done, total }));
      setReport({ ok: result.done.length, failed: result.failed });
      onDone(result);
    } catch (error) {
      console.error('[API] bulk change error:', error);
      setReport({ ok: 0, failed: ids.map((id) => ({ id, message: 'Could not reach the server. Check your connection and try again.' })) });
    } finally {
      setProgress(null);
      setRefocus((n) => n + 1);
    }
  };

  const choose = (kind: 'agent' | 'status') => {
    setChoice('');
    setPick({ kind });
  };

  return (
    <div
      role="region"
      aria-label="Bulk selection"
      className="flex flex-wrap items-center gap-2 rounded-md border border-line bg-surface-muted px-3 py-2 text-sm"
    >
      <span className="font-medium" aria-live="polite">
        {selected.length} selected
      </span>
      <Button ref={allRef} size="sm" onClick={onAll} aria-keyshortcuts="Shift+A">
        All
      </Button>
      <Button size="sm" onClick={onClear}>
        Clear
      </Button>
      <M.Root open={menuOpen} onOpenChange={onMenuOpenChange} modal={false}>
        <M.Trigger asChild>
          <Button ref={actionRef} size="sm" variant="primary" disabled={selected.length === 0 || progress !== null} aria-keyshortcuts="A">
            Action <ChevronDown size={14} aria-hidden="true" />
          </Button>
        </M.Trigger>
        <M.Portal>
          <M.Content align="start" sideOffset={6} className="z-50 min-w-56 rounded-md border border-line bg-surface p-1 text-sm text-fg shadow-lg">
            <M.Item
              disabled={!me}
              onSelect={() => me && void run({ kind: 'assign', agentId: me.id })}
              className="cursor-pointer rounded px-2 py-1.5 outline-none data-[disabled]:opacity-50 data-[highlighted]:bg-surface-muted"
            >
              Assign to me
            </M.Item>
            <M.Item onSelect={() => choose('agent')} className="cursor-pointer rounded px-2 py-1.5 outline-none data-[highlighted]:bg-surface-muted">
              Assign to an agent…
            </M.Item>
            <M.Item
              onSelect={() => void run({ kind: 'assign', agentId: null })}
              className="cursor-pointer rounded px-2 py-1.5 outline-none data-[highlighted]:bg-surface-muted"
            >
              Unassign
            </M.Item>
            <M.Item onSelect={() => choose('status')} className="cursor-pointer rounded px-2 py-1.5 outline-none data-[highlighted]:bg-surface-muted">
              Change status…
            </M.Item>
          </M.Content>
        </M.Portal>
      </M.Root>
      <span className="text-xs text-fg-muted">
        <kbd className="font-sans">{keyLabel('X')}</kbd> select · <kbd className="font-sans">{keyLabel('A')}</kbd> action
      </span>
      {progress ? (
        <span role="status" className="text-fg-muted">
          Updating {progress.done} of {progress.total}…
        </span>
      ) : null}
      {report ? (
        <div role={report.failed.length ? 'alert' : 'status'} className="basis-full text-sm">
          {report.ok > 0 ? <p>{report.ok === 1 ? '1 ticket updated.' : `${report.ok} tickets updated.`}</p> : null}
          {report.failed.length > 0 ? (
            <>
              <p className="font-medium text-red-700 dark:text-red-300">
                {report.failed.length === 1 ? '1 ticket was not changed:' : `${report.failed.length} tickets were not changed:`}
              </p>
              <ul className="list-disc pl-5 text-red-700 dark:text-red-300">
                {report.failed.map((f) => (
                  <li key={f.id}>
                    {label(f.id)}: {f.message}
                  </li>
                ))}
              </ul>
            </>
          ) : null}
        </div>
      ) : null}
      <Dialog
        open={pick !== null}
        onOpenChange={(o) => {
          if (!o) setPick(null);
        }}
        title={pick?.kind === 'status' ? 'Change status' : 'Assign to an agent'}
        description={`${selected.length} selected`}
      >
        <form
          className="mt-3 space-y-3"
          onSubmit={(e) => {
            e.preventDefault();
            if (!choice || !pick) return;
            const change: BulkChange = pick.kind === 'status' ? { kind: 'status', statusId: choice } : { kind: 'assign', agentId: choice };
            setPick(null);
            void run(change);
          }}
        >
          <label className="block text-sm">
            <span className="mb-1 block font-medium">{pick?.kind === 'status' ? 'Status' : 'Agent'}</span>
            <select
              autoFocus
              value={choice}
              onChange={(e) => setChoice(e.target.value)}
              className="h-9 w-full rounded-md border border-line-strong bg-surface px-2 text-sm"
            >
              <option value="">{pick?.kind === 'status' ? 'Choose a status' : 'Choose an agent'}</option>
              {(pick?.kind === 'status' ? statuses : agents).map((o) => (
                <option key={o.id} value={o.id}>
                  {o.name}
                </option>
              ))}
            </select>
          </label>
          <div className="flex justify-end gap-2">
            <Button onClick={() => setPick(null)}>Cancel</Button>
            <Button type="submit" variant="primary" disabled={!choice}>
              Apply
            </Button>
          </div>
        </form>
      </Dialog>
    </div>
  );
}
