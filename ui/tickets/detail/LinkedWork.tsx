import { useEffect, useState } from 'react';
import { Dialog } from '../../kit/Dialog';
import { cx } from '../../kit/cx';
import { links as linksApi } from './detailService';
import { appLabel, linkOf, linkStatusPill, liveNote, shortDate, type Link } from './model';

const PILL = { green: 'bg-green-100 text-green-800', blue: 'bg-blue-100 text-blue-800', grey: 'bg-slate-100 text-slate-700' } as const;

export function StatusPill({ status }: { status: string }) {
  const p = linkStatusPill(status);
  return <span className={cx('rounded-full px-2 py-0.5 text-xs font-medium', PILL[p.tone])}>{p.text}</span>;
}

export function LinkedWork({ links, onOpen }: { links: Link[]; onOpen: (l: Link) => void }) {
  if (links.length === 0) return null;
  return (
    <section aria-label="Linked work" className="space-y-2">
      <h2 className="text-sm font-semibold">Linked work</h2>
      <ul className="space-y-1">
        {links.map((l) => (
          <li key={l.id}>
            <button
              type="button"
              title="Open live details"
              onClick={() => onOpen(l)}
              className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-surface-muted"
            >
              <span className="flex-1">
                <span className="font-medium">{l.remote_ref || l.remote_type}</span>
                <span className="block text-xs text-fg-muted">
                  {l.remote_type} in {appLabel(l.remote_app)}
                  {l.remote_updated_at ? ` · ${shortDate(l.remote_updated_at)}` : ''}
                </span>
              </span>
              <StatusPill status={l.remote_status} />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

interface Remote {
  title?: string;
  status?: string;
  priority?: string;
  issue_type?: string;
  project_name?: string;
  project_key?: string;
  assignee_name?: string;
  developer_name?: string;
  reporter_name?: string;
  due_date?: string;
  updated_at?: string;
  description?: string;
}

export function LiveDetailsDialog({
  nick,
  ticketId,
  link,
  onClose,
  onLink,
}: {
  nick: string;
  ticketId: string;
  link: Link | null;
  onClose: () => void;
  onLink: (l: Link) => void;
}) {
  const [shown, setShown] = useState<Link | null>(link);
  const [remote, setRemote] = useState<Remote | null>(null);
  const [note, setNote] = useState('');
  const [loading, setLoading] = useState(false);
  const linkId = link?.id;

  useEffect(() => {
    if (!link) return;
    let live = true;
    // A newly opened link starts from its last known state.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setShown(link);
    setRemote(null);
    setNote('');
    setLoading(true);
    linksApi
      .remote(nick, ticketId, link.id)
      .then((a) => {
        if (!live) return;
        const d = (a.body.data ?? {}) as { live?: unknown; reason?: unknown; remote?: Remote; link?: unknown };
        if (!a.success || d.live !== true) {
          setNote(liveNote(typeof d.reason === 'string' ? d.reason : '', a.status));
          return;
        }
        setRemote(d.remote ?? {});
        if (d.link) {
          const fresh = linkOf(d.link);
          setShown(fresh);
          onLink(fresh);
        }
      })
      .catch(() => live && setNote('The other app could not be reached. Showing the last known state.'))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // A new link id starts a new read; the callbacks do not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [linkId]);

  const l = shown ?? link;
  const rows: [string, string][] = remote
    ? [
        ['Priority', remote.priority ?? ''],
        ['Type', remote.issue_type ?? ''],
        ['Project', remote.project_name || remote.project_key || ''],
        ['Assigned to', remote.assignee_name || remote.developer_name || ''],
        ['Reported by', remote.reporter_name ?? ''],
        ['Due', remote.due_date ? shortDate(remote.due_date) : ''],
        ['Last updated', remote.updated_at ? new Date(remote.updated_at).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' }) : ''],
        ['Description', remote.description ?? ''],
      ]
    : [];
  return (
    <Dialog
      open={link !== null}
      onOpenChange={(o) => !o && onClose()}
      title={l ? `${l.remote_type} in ${appLabel(l.remote_app)}` : ''}
      description={l ? `${l.remote_ref}${remote?.title ? ` · ${remote.title}` : ''}` : undefined}
    >
      <div className="mt-3 space-y-2 text-sm">
        {note ? (
          <p role="note" className="rounded bg-amber-50 p-2 text-amber-800">
            {note}
          </p>
        ) : null}
        {loading ? (
          <div aria-busy="true" className="space-y-2">
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-4 animate-pulse rounded bg-surface-muted" />
            ))}
          </div>
        ) : (
          <dl className="grid grid-cols-[8rem_1fr] gap-x-2 gap-y-1">
            <dt className="text-fg-muted">Status</dt>
            <dd>
              <StatusPill status={remote?.status || l?.remote_status || ''} />
              {remote ? null : <span className="ml-1 text-xs text-fg-muted">(last known)</span>}
            </dd>
            {rows
              .filter(([, v]) => v)
              .map(([k, v]) => (
                <div key={k} className="contents">
                  <dt className="text-fg-muted">{k}</dt>
                  <dd className="whitespace-pre-wrap">{v}</dd>
                </div>
              ))}
          </dl>
        )}
      </div>
    </Dialog>
  );
}
