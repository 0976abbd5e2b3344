import { useEffect, useState } from 'react';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { config } from '../../config';
import { getOrganization, isAbort } from '../../session';
import { askConfirm } from '../../shell/confirm';
import { showToast } from '../../shell/notifications/centre';
import { appAction, appBadge, connectionError, initials, readApps, type AppEntry } from './connect';
import { connectApps } from './connectService';
import { muted, SectionFrame } from './SectionFrame';

type State = { kind: 'loading' } | { kind: 'error' } | { kind: 'ready'; apps: AppEntry[] };

/** "Connected apps": the maker's other apps enabled for the workspace, connected or not with this one. */
export function ConnectedAppsSection({ nick, orgName }: { nick: string; orgName: string }) {
  const [state, setState] = useState<State>({ kind: 'loading' });
  const [loading, setLoading] = useState(true);
  const [reloads, setReloads] = useState(0);
  const [busy, setBusy] = useState<{ id: string; connecting: boolean } | null>(null);
  // Logos that failed once stay initials for the rest of the screen's life.
  const [brokenLogos, setBrokenLogos] = useState<ReadonlySet<string>>(new Set());
  // Without the organization's id there is no catalogue to ask for.
  const hasId = !!getOrganization(nick)?.id;
  const shown: State = hasId ? state : { kind: 'error' };
  const reload = () => {
    setLoading(true);
    setReloads((n) => n + 1);
  };

  useEffect(() => {
    const controller = new AbortController();
    if (!hasId) return;
    connectApps
      .list(nick, controller.signal)
      .then((a) => {
        if (controller.signal.aborted) return;
        setState(a.success ? { kind: 'ready', apps: readApps(a.body.data) } : { kind: 'error' });
        setLoading(false);
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted || isAbort(e)) return;
        setState({ kind: 'error' });
        setLoading(false);
      });
    return () => controller.abort();
  }, [nick, reloads, hasId]);

  const change = async (app: AppEntry, connect: boolean) => {
    if (!connect) {
      const go = await askConfirm(
        `${app.name} will no longer be able to read this workspace's data, and this workspace will no longer read ${app.name}. Existing links and tickets stay as they are.`,
        { title: `Disconnect ${app.name}?`, confirmText: 'Disconnect', destructive: true },
      );
      if (!go) return;
    }
    setBusy({ id: app.app_id, connecting: connect });
    try {
      const a = connect ? await connectApps.connect(nick, app.app_id, config.appId) : await connectApps.disconnect(nick, app.app_id, config.appId);
      if (a.success) {
        if (connect) showToast('Connected', 'success', undefined, `${app.name} is connected to this workspace.`);
        else showToast('Disconnected', 'success', undefined, `${app.name} is disconnected.`);
        reload();
      } else showToast('Could not update the connection', 'error', undefined, connectionError(a.status, a.body));
    } catch {
      showToast('Could not update the connection', 'error', undefined, 'Request failed');
    } finally {
      setBusy(null);
    }
  };

  return (
    <SectionFrame
      id="connected-apps"
      title="Connected apps"
      line={`Omberly apps enabled for ${orgName}. A connected app can act on this organization's records on your behalf.`}
      loading={hasId && loading}
      onRefresh={reload}
    >
      {shown.kind === 'loading' ? (
        <p className={muted}>Loading apps…</p>
      ) : shown.kind === 'error' ? (
        <p role="alert" className="text-sm text-danger-fg">
          Could not load the app catalog.
        </p>
      ) : shown.apps.length === 0 ? (
        <p className={muted}>No other Omberly apps are enabled for this organization yet.</p>
      ) : (
        <ul className="grid gap-3 md:grid-cols-2" aria-label="Omberly apps">
          {shown.apps.map((app) => {
            const badge = appBadge(app, config.appId);
            const action = appAction(app, config.appId);
            const working = busy?.id === app.app_id;
            return (
              <li
                key={app.app_id}
                aria-label={app.name}
                className={cx('space-y-2 rounded-lg border p-3 text-sm', app.connect.connected ? 'border-accent' : 'border-line')}
              >
                <div className="flex items-center gap-3">
                  {app.logo_url && !brokenLogos.has(app.app_id) ? (
                    <img
                      src={app.logo_url}
                      alt=""
                      className="size-10 rounded-md object-cover"
                      onError={() => setBrokenLogos((s) => new Set(s).add(app.app_id))}
                    />
                  ) : (
                    <span aria-hidden className="flex size-10 items-center justify-center rounded-md bg-surface-muted font-semibold">
                      {initials(app.name)}
                    </span>
                  )}
                  <div className="min-w-0 flex-1">
                    <p className="truncate font-medium">{app.name}</p>
                    <p className={cx(muted, 'truncate')}>{app.slug}</p>
                  </div>
                  <Badge tone={badge.strong ? 'success' : undefined} className={cx(badge.strong && 'font-semibold')}>
                    {badge.label}
                  </Badge>
                </div>
                {app.description ? <p>{app.description}</p> : null}
                <p className={cx(muted, 'flex flex-wrap gap-x-4')}>
                  {app.region ? <span>Region {app.region}</span> : null}
                  <span>Events {app.connect.event_types.length}</span>
                  <span>
                    Scopes {app.connect.granted_scopes.length}/{app.connect.scopes.length}
                  </span>
                </p>
                {action.kind === 'disconnect' ? (
                  <Button size="sm" disabled={working} onClick={() => void change(app, false)} aria-label={working ? undefined : `Disconnect ${app.name}`}>
                    {working ? 'Working…' : 'Disconnect'}
                  </Button>
                ) : action.kind === 'connect' ? (
                  <Button size="sm" variant="primary" disabled={working} onClick={() => void change(app, true)}>
                    {working ? 'Connecting…' : `Connect ${app.name}`}
                  </Button>
                ) : action.kind === 'unavailable' ? (
                  <p className={muted}>Not available for Connect yet.</p>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
    </SectionFrame>
  );
}
