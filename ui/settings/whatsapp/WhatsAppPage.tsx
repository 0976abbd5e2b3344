import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { useParams } from 'react-router';
import AlertTriangle from 'lucide-react/icons/triangle-exclamation-point';
import CheckCircle2 from 'lucide-react/icons/circle-check';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { Spinner } from '../../kit/Spinner';
import { cx } from '../../kit/cx';
import { Table, Td, Th } from '../../kit/Table';
import { WhatsAppController, subscribeHint, subscribeLabel, type WhatsAppState } from './controller';
import { pointsHere, replyCaption, type IncomingMessage, type WebhookStatus } from './whatsapp';

const dateTime = (iso: string | null) => (iso ? new Date(iso).toLocaleString() : '—');
const orDash = (v: string | null | undefined) => (v && v.trim() !== '' ? v : '—');

function Section({
  title,
  description,
  onRefresh,
  refreshing,
  children,
}: {
  title: string;
  description: React.ReactNode;
  onRefresh: () => void;
  refreshing: boolean;
  children: React.ReactNode;
}) {
  const id = `whatsapp-${title.toLowerCase().replace(/\s+/g, '-')}`;
  return (
    <section aria-labelledby={id} className="rounded-lg border border-line bg-surface p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 flex-1">
          <h2 id={id} className="text-base font-semibold">
            {title}
          </h2>
          <p className="mt-1 text-sm text-fg-muted">{description}</p>
        </div>
        <Button variant="secondary" size="sm" onClick={onRefresh} aria-busy={refreshing}>
          <RefreshCw aria-hidden className={cx('h-4 w-4', refreshing && 'animate-spin')} />
          Refresh
        </Button>
      </div>
      <div className="mt-4">{children}</div>
    </section>
  );
}

function Alert({ tone, title, children }: { tone: 'amber' | 'red'; title?: string; children: React.ReactNode }) {
  return (
    <div
      role="alert"
      className={cx(
        'flex gap-2 rounded-md border p-3 text-sm',
        tone === 'amber'
          ? 'border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-700 dark:bg-amber-950/60 dark:text-amber-100'
          : 'border-red-300 bg-red-50 text-red-900 dark:border-red-800 dark:bg-red-950/60 dark:text-red-100',
      )}
    >
      <AlertTriangle aria-hidden className="mt-0.5 h-4 w-4 shrink-0" />
      <div className="min-w-0">
        {title && <p className="font-medium">{title}</p>}
        {children}
      </div>
    </div>
  );
}

function MetaRow({ status }: { status: WebhookStatus }) {
  const meta = status.meta;
  if (!meta) {
    return status.meta_error ? (
      <span className="text-red-700 dark:text-red-300">{status.meta_error}</span>
    ) : (
      <span className="text-fg-muted">Not checked — finish the configuration first</span>
    );
  }
  return (
    <div className="flex flex-col gap-1">
      <span>
        {meta.subscribed ? (
          <>
            <Badge tone="success">Subscribed</Badge>
            {meta.apps.length > 0 && <span> · {meta.apps.join(', ')}</span>}
          </>
        ) : (
          <Badge tone="neutral">Not subscribed</Badge>
        )}
      </span>
      {meta.current_callback_url && (
        <span className="flex items-center gap-1 break-all text-fg">
          Delivering to {meta.current_callback_url}
          {pointsHere(status) && <CheckCircle2 aria-label="Points to this server" className="h-4 w-4 shrink-0 text-green-600 dark:text-green-400" />}
        </span>
      )}
    </div>
  );
}

function StatusRows({ status }: { status: WebhookStatus }) {
  const s = status.settings;
  const rows: [string, React.ReactNode][] = [
    ['Callback URL', <span className="break-all">{orDash(s.callback_url)}</span>],
    ['Business account id', orDash(s.business_account_id)],
    ['Verify token', s.verify_token_set ? 'Set' : 'Not set'],
    ['Access token', s.access_token_set ? 'Set' : 'Not set'],
    ['Graph API version', orDash(s.graph_api_version)],
    ['Meta', <MetaRow status={status} />],
  ];
  return (
    <dl className="grid grid-cols-1 gap-x-6 gap-y-2 text-sm sm:grid-cols-[12rem_1fr]">
      {rows.map(([label, value]) => (
        <div key={label} className="contents">
          <dt className="font-medium text-fg-muted">{label}</dt>
          <dd className="min-w-0">{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function WebhookSection({ state, controller }: { state: WhatsAppState; controller: WhatsAppController }) {
  const { status } = state;
  const enabled = controller.canSubscribe();
  return (
    <Section
      title="Webhook subscription"
      description={
        <>
          The URL and verify token come from the server's configuration (<code>WHATSAPP_WEBHOOK_URL</code>, <code>WHATSAPP_VERIFY_TOKEN</code>).
        </>
      }
      onRefresh={() => void controller.loadStatus()}
      refreshing={state.statusLoading}
    >
      <div className="flex flex-col gap-4">
        {state.statusLoading && !status && !state.statusError && <Spinner label="Loading the webhook status" />}
        {state.statusError && <Alert tone="amber">{state.statusError}</Alert>}
        {status && <StatusRows status={status} />}
        {status && status.settings.problems.length > 0 && (
          <Alert tone="amber" title="The server is not fully configured">
            <ul className="mt-1 list-disc pl-5">
              {status.settings.problems.map((p) => (
                <li key={p}>{p}</li>
              ))}
            </ul>
          </Alert>
        )}
        <div className="flex flex-wrap items-center gap-3">
          <Button onClick={() => void controller.subscribeWebhook()} disabled={!enabled} aria-describedby="whatsapp-subscribe-hint">
            {subscribeLabel(state)}
          </Button>
          <p id="whatsapp-subscribe-hint" className="min-w-0 flex-1 text-sm text-fg-muted">
            {subscribeHint(state)}
          </p>
        </div>
      </div>
    </Section>
  );
}

function MessageRow({ m }: { m: IncomingMessage }) {
  return (
    <tr>
      <Td className="whitespace-nowrap" title={`Received ${dateTime(m.received_at)} · ${m.provider_message_id}`}>
        {dateTime(m.sent_at)}
      </Td>
      <Td>
        <Badge tone="info">{m.message_type}</Badge>
      </Td>
      <Td className="whitespace-nowrap">+{m.mobile}</Td>
      <Td>{orDash(m.profile_name)}</Td>
      <Td className="min-w-[14rem] max-w-md [overflow-wrap:anywhere]">{orDash(m.text)}</Td>
      <Td>{replyCaption(m)}</Td>
    </tr>
  );
}

function MessagesSection({ state, controller }: { state: WhatsAppState; controller: WhatsAppController }) {
  const callback = state.status?.settings.callback_url || 'the webhook';
  return (
    <Section
      title="Recent incoming messages"
      description="Messages recorded from Meta's webhook, newest first. Refreshes every 5 seconds. The message text and profile name are not stored: they come from Meta's delivery, kept in memory on a development server only, so messages received before the last restart show —."
      onRefresh={() => void controller.loadMessages()}
      refreshing={state.messagesLoading}
    >
      {state.messagesError && <Alert tone="amber">{state.messagesError}</Alert>}
      {!state.messagesError && state.messages.length === 0 && state.lastChecked && (
        <p className="text-sm text-fg-muted">
          No messages received yet. Send a WhatsApp message to the business number; it appears here once Meta delivers it to {callback}.
        </p>
      )}
      {state.messages.length > 0 && (
        <Table aria-label="Recent incoming messages">
          <thead>
            <tr>
              <Th>Date &amp; time</Th>
              <Th>Type</Th>
              <Th>Mobile</Th>
              <Th>Profile name</Th>
              <Th>Message</Th>
              <Th>Bot</Th>
            </tr>
          </thead>
          <tbody>
            {state.messages.map((m) => (
              <MessageRow key={m.provider_message_id} m={m} />
            ))}
          </tbody>
        </Table>
      )}
      {state.lastChecked && (
        <p className="mt-3 text-xs text-fg-muted" aria-live="polite">
          Last checked {state.lastChecked.toLocaleTimeString()}
        </p>
      )}
    </Section>
  );
}

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const controller = useMemo(() => new WhatsAppController(nick), [nick]);
  useEffect(() => {
    controller.start();
    return () => controller.stop();
  }, [controller]);
  const state = useSyncExternalStore(controller.subscribe, controller.snapshot);
  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-6 p-4 sm:p-6">
      <header>
        <h1 className="text-2xl font-semibold">WhatsApp</h1>
        <p className="mt-1 text-sm text-fg-muted">
          Connect the WhatsApp Business Account's webhook to this Tavrix server, so customer messages reach the WhatsApp support bot.
        </p>
      </header>
      <WebhookSection state={state} controller={controller} />
      <MessagesSection state={state} controller={controller} />
    </div>
  );
}
