// One agent's check-in periods over the selected period.
import { useEffect, useState } from 'react';
import { cx } from '../../../kit/cx';
import { Dialog } from '../../../kit/Dialog';
import { Spinner } from '../../../kit/Spinner';
import { messageOf } from '../../../session';
import { agents as agentsFamily } from '../../../team/agents/agentsService';
import { dutyText } from '../format';
import { dutyRange, queryKey, type DerivedQuery } from '../period';
import { MUTED } from '../pieces';
import { endCaption, periodSpan, readDutyPeriods, type DutyPeriod } from './teamView';

export const SESSIONS_FAILED = 'Could not load sessions';

export interface DutyAgent {
  id: string;
  name: string;
}

/** `opening` counts the openings, so that each opening loads again. */
export function DutyDialog({
  nick,
  agent,
  query,
  open,
  opening = 0,
  onOpenChange,
}: {
  nick: string;
  agent: DutyAgent | null;
  query: DerivedQuery;
  open: boolean;
  opening?: number;
  onOpenChange: (open: boolean) => void;
}) {
  const agentId = agent?.id ?? '';
  const key = `${nick}\u0000${agentId}\u0000${queryKey(query)}\u0000${opening}`;
  // The last answer, kept while the dialog is closed.
  const [result, setResult] = useState<{ key: string; periods: DutyPeriod[]; error: string }>({ key: '', periods: [], error: '' });

  useEffect(() => {
    if (!open || !agentId) return;
    const controller = new AbortController();
    agentsFamily
      .dutySessions(nick, agentId, dutyRange(query), { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) setResult({ key, periods: [], error: messageOf(answer.body) ?? SESSIONS_FAILED });
        else setResult({ key, periods: readDutyPeriods(answer.body.data), error: '' });
      })
      .catch(() => {
        if (!controller.signal.aborted) setResult((r) => ({ ...r, key, error: SESSIONS_FAILED }));
      });
    return () => controller.abort();
    // The key names the agent and the query completely.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, key]);

  const loading = open && !!agentId && result.key !== key;
  const { periods, error } = result;
  const total = periods.reduce((n, p) => n + p.seconds, 0);
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={`${agent?.name || 'Agent'} · time on duty`}
      description={`Each check-in to check-out in the selected period. Total ${dutyText(total)}.`}
      className="max-h-[85vh] max-w-lg overflow-y-auto"
    >
      <div className="mt-4">
        {loading ? (
          <div className="flex items-center gap-2 py-4 text-sm">
            <Spinner label="Loading…" className="scale-75" />
            <span aria-hidden="true">Loading…</span>
          </div>
        ) : error ? (
          <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-800 dark:border-red-800 dark:bg-red-950 dark:text-red-200">
            {error}
          </p>
        ) : periods.length === 0 ? (
          <p className={cx('py-4 text-sm', MUTED)}>No check-ins in this period.</p>
        ) : (
          <ul aria-label="Check-ins" className="divide-y divide-slate-100 dark:divide-slate-800">
            {periods.map((p) => {
              const span = periodSpan(p);
              return (
                <li key={p.id} className="flex items-center justify-between gap-3 py-2 text-sm">
                  <div>
                    <p>
                      {span.start} – {span.end === null ? <span className="font-medium text-emerald-700 dark:text-emerald-400">now</span> : span.end}
                    </p>
                    <p className={cx('text-xs', MUTED)}>{endCaption(p)}</p>
                  </div>
                  <span className="font-medium">{dutyText(p.seconds)}</span>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
