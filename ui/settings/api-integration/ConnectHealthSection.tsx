import { useEffect, useState } from 'react';
import AlertTriangle from 'lucide-react/icons/triangle-exclamation-point';
import CheckCircle2 from 'lucide-react/icons/circle-check';
import { Badge } from '../../kit/Badge';
import { cx } from '../../kit/cx';
import { Table, Td, Th } from '../../kit/Table';
import { readStatus, type IntegrationStatus } from './connect';
import { integrations } from './connectService';
import { muted, SectionFrame } from './SectionFrame';
import { dateTimeOrDash } from './tokens';
import { isAbort } from '../../session';

type State = { kind: 'loading' } | { kind: 'error' } | { kind: 'ready'; status: IntegrationStatus };

/** "Omberly Connect": whether events reach the broker, the outbox counts and recent failed deliveries. */
export function ConnectHealthSection({ nick }: { nick: string }) {
  const [state, setState] = useState<State>({ kind: 'loading' });
  const [loading, setLoading] = useState(true);
  const [reloads, setReloads] = useState(0);

  useEffect(() => {
    const controller = new AbortController();
    integrations
      .status(nick, { signal: controller.signal })
      .then((a) => {
        if (controller.signal.aborted) return;
        setState(a.success ? { kind: 'ready', status: readStatus(a.body.data) } : { kind: 'error' });
        setLoading(false);
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted || isAbort(e)) return;
        setState({ kind: 'error' });
        setLoading(false);
      });
    return () => controller.abort();
  }, [nick, reloads]);

  return (
    <SectionFrame
      id="omberly-connect"
      title="Omberly Connect"
      line="Event delivery and app-to-app API capabilities for this organization."
      loading={loading}
      onRefresh={() => {
        setLoading(true);
        setReloads((n) => n + 1);
      }}
    >
      {state.kind === 'loading' ? (
        <p className={muted}>Checking integration health…</p>
      ) : state.kind === 'error' ? (
        <p role="alert" className="text-sm text-danger-fg">
          Could not load Omberly Connect status.
        </p>
      ) : (
        <Health status={state.status} />
      )}
    </SectionFrame>
  );
}

function Figure({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="rounded-md border border-line p-3">
      <dt className={muted}>{label}</dt>
      <dd className="mt-1 text-lg font-semibold">{children}</dd>
    </div>
  );
}

function Health({ status }: { status: IntegrationStatus }) {
  return (
    <div className="space-y-4">
      <dl className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Figure label="Event broker">
          {status.broker_configured ? (
            <span className="flex items-center gap-1 text-green-700 dark:text-green-400">
              <CheckCircle2 aria-hidden size={16} /> Connected
            </span>
          ) : (
            <span className="flex items-center gap-1 text-amber-700 dark:text-amber-400">
              <AlertTriangle aria-hidden size={16} /> Not configured
            </span>
          )}
        </Figure>
        <Figure label="Published">{status.outbox.published}</Figure>
        <Figure label="Pending">{status.outbox.pending}</Figure>
        <Figure label="Failed">
          <span className={cx(status.outbox.failed > 0 && 'text-danger-fg')}>{status.outbox.failed}</span>
        </Figure>
      </dl>
      <div>
        <h3 className="text-sm font-medium">Available OAuth scopes</h3>
        <p className="mt-1 flex flex-wrap gap-1">
          {status.supported_scopes.map((s) => (
            <Badge key={s}>{s}</Badge>
          ))}
        </p>
      </div>
      <div>
        <h3 className="text-sm font-medium">Recent failed deliveries</h3>
        {status.recent_failures.length === 0 ? (
          <p className={cx(muted, 'mt-1 flex items-center gap-1')}>
            <CheckCircle2 aria-hidden size={14} className="text-green-600 dark:text-green-400" /> No failed event deliveries.
          </p>
        ) : (
          <div className="mt-1 overflow-x-auto">
            <Table aria-label="Recent failed deliveries">
              <thead>
                <tr>
                  <Th>Event</Th>
                  <Th>Attempts</Th>
                  <Th>Error</Th>
                  <Th>Updated</Th>
                </tr>
              </thead>
              <tbody>
                {status.recent_failures.map((f, i) => (
                  <tr key={`${f.event_type}-${f.subject}-${i}`}>
                    <Td>
                      <code className="font-mono text-xs">{f.event_type}</code>
                      <span className={cx(muted, 'block')}>{f.subject}</span>
                    </Td>
                    <Td>{f.attempt_count}</Td>
                    <Td className="break-words">{f.last_error || 'Publishing failed'}</Td>
                    <Td className="whitespace-nowrap">{dateTimeOrDash(f.updated_at || null)}</Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        )}
      </div>
    </div>
  );
}
