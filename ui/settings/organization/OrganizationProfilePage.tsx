import { useEffect, useState, useSyncExternalStore } from 'react';
import { useParams } from 'react-router';
import ShieldAlert from 'lucide-react/icons/shield-exclamation-point';
import { answerMessage, getMyPermissions, getOrganization, organizationSnapshot, saveOrganization, subscribeOrganizations } from '../../session';
import { LogoUploader } from '../../customers/logo/LogoUploader';
import { workspaceLogo, type LogoAnswer } from './workspaceLogo';

const failure = (a: LogoAnswer, fallback: string) => new Error(answerMessage(a, fallback));

/** Whether the user owns the workspace: null while asking; a failed check counts as not. */
function useIsOwner(nick: string): boolean | null {
  const [answer, setAnswer] = useState<{ nick: string; owner: boolean } | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    getMyPermissions(nick, { signal: controller.signal })
      .then((a) => !controller.signal.aborted && setAnswer({ nick, owner: a.success && a.body.data?.is_owner === true }))
      .catch(() => !controller.signal.aborted && setAnswer({ nick, owner: false }));
    return () => controller.abort();
  }, [nick]);
  return answer?.nick === nick ? answer.owner : null;
}

/** "/{nick}/settings/organization/profile": the workspace's identity and its logo. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const stored = useSyncExternalStore(subscribeOrganizations, () => organizationSnapshot(nick));
  const record = stored === null ? null : getOrganization(nick);
  const owner = useIsOwner(nick);
  const logo = record?.logo_url ?? '';

  const keep = (url: string) => {
    const latest = getOrganization(nick);
    if (latest) saveOrganization({ ...latest, logo_url: url });
  };
  const upload = async (file: File) => {
    if (!record?.id) throw new Error('This workspace is not loaded yet.');
    const a = await workspaceLogo.upload(String(record.id), file);
    if (!a.ok || a.body.success !== true) throw failure(a, `Upload failed (${a.status})`);
    return typeof a.body.data?.logo_url === 'string' ? a.body.data.logo_url : '';
  };
  const remove = async () => {
    if (!record?.id) throw new Error('This workspace is not loaded yet.');
    const a = await workspaceLogo.remove(String(record.id));
    if (!a.ok || a.body.success !== true) throw failure(a, `Remove failed (${a.status})`);
  };

  return (
    <div className="max-w-2xl space-y-4">
      <section aria-labelledby="workspace-heading" className="space-y-2 rounded-lg border border-slate-200 p-4 dark:border-slate-700">
        <h2 id="workspace-heading" className="font-semibold">
          Workspace
        </h2>
        <dl className="grid grid-cols-[8rem_1fr] gap-y-1 text-sm">
          <dt className="text-slate-600 dark:text-slate-300">Name</dt>
          <dd>{record?.name || '—'}</dd>
          <dt className="text-slate-600 dark:text-slate-300">Short name</dt>
          <dd>{record?.nick_name || nick}</dd>
        </dl>
      </section>
      <section className="rounded-lg border border-slate-200 p-4 dark:border-slate-700">
        {owner === null ? (
          <div role="status" aria-label="Checking ownership" className="h-20 animate-pulse rounded bg-slate-100 dark:bg-slate-800" />
        ) : owner ? (
          <LogoUploader caption="Workspace logo" logoUrl={logo} upload={upload} remove={remove} onSaved={keep} />
        ) : (
          <ReadOnlyLogo url={logo} letter={(record?.name || record?.nick_name || nick).charAt(0).toUpperCase()} />
        )}
      </section>
    </div>
  );
}

function ReadOnlyLogo({ url, letter }: { url: string; letter: string }) {
  const [broken, setBroken] = useState('');
  return (
    <div className="flex items-center gap-4">
      <span className="flex size-20 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-violet-100 text-2xl font-semibold text-violet-800 dark:bg-violet-900/50 dark:text-violet-200">
        {url && broken !== url ? (
          <img src={url} alt="Workspace logo" className="size-full object-cover" onError={() => setBroken(url)} />
        ) : (
          <span aria-hidden="true">{letter}</span>
        )}
      </span>
      <div className="space-y-1">
        <p className="text-sm font-medium">Workspace logo</p>
        <p className="flex items-center gap-1 text-sm text-slate-600 dark:text-slate-300">
          <ShieldAlert aria-hidden="true" size={16} className="text-amber-600" />
          Only an owner can change this.
        </p>
      </div>
    </div>
  );
}
