import { useEffect, useState } from 'react';
import { Link, useParams } from 'react-router';
import { Badge } from '../../kit/Badge';
import { ListError } from '../../kit/ListStates';
import { cx } from '../../kit/cx';
import { answerMessage, getOrganization } from '../../session';
import { formatBytes } from '../../shell/format';
import { formatDateTime } from '../../customers/format';
import { storage } from './storageService';
import { readStorage, ticketOf, usageLines, type StorageFigures } from './storageUsage';

type State = { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'ready'; figures: StorageFigures };

const BAR: Record<string, string> = { red: 'bg-red-600', amber: 'bg-amber-500', primary: 'bg-violet-600' };
const card = 'rounded-lg border border-slate-200 p-4 dark:border-slate-700';

/** "/{nick}/storage": how much the ticket attachments use, and the largest of them. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const [state, setState] = useState<{ nick: string; state: State }>({ nick: '', state: { kind: 'loading' } });
  const current = state.nick === nick ? state.state : { kind: 'loading' as const };

  useEffect(() => {
    const record = getOrganization(nick);
    const set = (s: State) => setState({ nick, state: s });
    if (!record) {
      set({ kind: 'error', message: 'Organization not found — sign in again.' });
      return;
    }
    const controller = new AbortController();
    storage
      .usage(nick, 10, { signal: controller.signal })
      .then((a) => {
        if (controller.signal.aborted) return;
        if (!a.success) set({ kind: 'error', message: answerMessage(a, 'Failed to load storage usage') });
        else set({ kind: 'ready', figures: readStorage(a.body.data) });
      })
      .catch(() => {
        if (!controller.signal.aborted) set({ kind: 'error', message: 'Something went wrong' });
      });
    return () => controller.abort();
  }, [nick]);

  return (
    <div className="mx-auto w-full max-w-4xl space-y-4 p-4">
      <div>
        <h1 className="text-2xl font-semibold">Storage</h1>
        <p className="text-sm text-slate-600 dark:text-slate-300">Ticket attachments count towards your plan&apos;s storage.</p>
      </div>
      {current.kind === 'loading' ? (
        <div role="status" aria-label="Loading storage usage" className="h-40 animate-pulse rounded-lg bg-slate-100 dark:bg-slate-800" />
      ) : current.kind === 'error' ? (
        <ListError message={current.message} />
      ) : (
        <Usage nick={nick} figures={current.figures} />
      )}
    </div>
  );
}

function Usage({ nick, figures }: { nick: string; figures: StorageFigures }) {
  const l = usageLines(figures);
  return (
    <>
      <section aria-labelledby="storage-usage" className={cx(card, 'space-y-3')}>
        <div className="flex flex-wrap items-center gap-2">
          <h2 id="storage-usage" className="font-semibold">
            Usage
          </h2>
          <span className="text-sm text-slate-600 dark:text-slate-300">{l.files}</span>
          {figures.is_over ? <Badge tone="danger">Over limit</Badge> : null}
        </div>
        <p className="text-sm">
          <span className="text-2xl font-semibold">{l.used}</span> <span className="text-slate-600 dark:text-slate-300">{l.of}</span>
        </p>
        {l.bar ? (
          <div className="space-y-1">
            <div
              role="progressbar"
              aria-label="Storage used"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={l.bar.width}
              className="h-2 overflow-hidden rounded-full bg-slate-200 dark:bg-slate-700"
            >
              <div className={cx('h-full rounded-full', BAR[l.bar.tone])} style={{ width: `${l.bar.width}%` }} />
            </div>
            <p className="flex justify-between text-xs text-slate-600 dark:text-slate-300">
              <span>{l.percent}</span>
              <span>{l.remaining}</span>
            </p>
          </div>
        ) : null}
        <p className="text-xs text-slate-600 dark:text-slate-300">{l.plan}</p>
      </section>
      {l.unsized ? (
        <p className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950/50 dark:text-amber-200">
          {l.unsized} <code className="font-mono">backfill-sizes</code> command to fix it.
        </p>
      ) : null}
      <section aria-labelledby="storage-largest" className={cx(card, 'space-y-3')}>
        <div>
          <h2 id="storage-largest" className="font-semibold">
            Largest files
          </h2>
          <p className="text-sm text-slate-600 dark:text-slate-300">What&apos;s taking up the most space.</p>
        </div>
        {figures.largest_files.length === 0 ? (
          <p className="text-sm text-slate-600 dark:text-slate-300">No sized attachments yet — nothing is using storage.</p>
        ) : (
          <ul className="divide-y divide-slate-200 dark:divide-slate-700">
            {figures.largest_files.map((f) => {
              const ticket = ticketOf(f);
              return (
                <li key={f.id} className="flex items-center gap-3 py-2">
                  <div className="min-w-0 flex-1">
                    <p className="truncate text-sm font-medium">{f.file_name}</p>
                    <p className="text-xs text-slate-600 dark:text-slate-300">
                      {f.mime_type} · {formatDateTime(f.created_at, '—')}
                      {ticket ? (
                        <>
                          {' · '}
                          <Link
                            to={`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(ticket)}`}
                            aria-label={`view ticket of ${f.file_name}`}
                            className="text-accent-fg underline"
                          >
                            view ticket
                          </Link>
                        </>
                      ) : null}
                    </p>
                  </div>
                  <span className="shrink-0 text-sm tabular-nums">{formatBytes(f.size_bytes)}</span>
                </li>
              );
            })}
          </ul>
        )}
      </section>
    </>
  );
}
