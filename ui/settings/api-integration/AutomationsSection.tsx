import { useEffect, useId, useState } from 'react';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm } from '../../shell/confirm';
import { showToast } from '../../shell/notifications/centre';
import {
  fieldErrors,
  initialValues,
  readActions,
  readDeliveries,
  readRules,
  readStatuses,
  ruleBody,
  sourceAppName,
  spaced,
  type ActionField,
  type AutomationAction,
  type Delivery,
  type Rule,
  type StatusOption,
} from './connect';
import { ticketStatuses } from '../../tickets/statuses/ticketStatusService';
import { integrations } from './connectService';
import { muted, SectionFrame } from './SectionFrame';
import { dateTimeOrDash } from './tokens';
import { answerMessage } from '../../session';

interface Loaded {
  failed: boolean;
  actions: AutomationAction[];
  rules: Rule[];
  deliveries: Delivery[];
  statuses: StatusOption[] | null;
}

const selectClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

async function load(nick: string, signal: AbortSignal): Promise<Loaded> {
  const settle = <T,>(p: Promise<T>) =>
    p.then(
      (v) => ({ ok: true as const, v }),
      () => ({ ok: false as const }),
    );
  const [actions, rules, deliveries] = await Promise.all([
    settle(integrations.actions(nick, { signal })),
    settle(integrations.rules(nick, { signal })),
    settle(integrations.deliveries(nick, { signal })),
  ]);
  const good = (r: typeof actions) => r.ok && r.v.success;
  const failed = !good(actions) || !good(rules);
  const out: Loaded = {
    failed,
    actions: failed || !actions.ok ? [] : readActions(actions.v.body.data),
    rules: failed || !rules.ok ? [] : readRules(rules.v.body.data),
    deliveries: deliveries.ok && deliveries.v.success ? readDeliveries(deliveries.v.body.data) : [],
    statuses: null,
  };
  if (out.actions.some((a) => a.fields.some((f) => f.source === 'ticket_statuses'))) {
    const s = await settle(ticketStatuses.list(nick, 1, 100, { signal }));
    out.statuses = s.ok && s.v.success ? readStatuses(s.v.body.data) : [];
  }
  return out;
}

/** "Automations": what the workspace does when an event arrives from another app, and what recently arrived. */
export function AutomationsSection({ nick }: { nick: string }) {
  const [state, setState] = useState<Loaded | null>(null);
  const [loading, setLoading] = useState(true);
  const [reloads, setReloads] = useState(0);
  const [editing, setEditing] = useState<AutomationAction | null>(null);
  const reload = () => {
    setLoading(true);
    setReloads((n) => n + 1);
  };

  useEffect(() => {
    const controller = new AbortController();
    void load(nick, controller.signal).then((l) => {
      if (controller.signal.aborted) return;
      setState(l);
      setLoading(false);
    });
    return () => controller.abort();
  }, [nick, reloads]);

  const remove = async (rule: Rule) => {
    const go = await askConfirm('New events will no longer create anything. Existing tickets are untouched.', {
      title: 'Remove automation?',
      confirmText: 'Remove',
      destructive: true,
    });
    if (!go) return;
    try {
      const a = await integrations.removeRule(nick, rule.id);
      if (!a.success) throw new Error('refused');
      showToast('Removed', 'success', undefined, 'Automation removed.');
      reload();
    } catch {
      showToast('Error', 'error', undefined, 'Could not remove the automation.');
    }
  };

  const ruleOf = (a: AutomationAction) => state?.rules.find((r) => r.action_key === a.key);
  return (
    <SectionFrame
      id="automations"
      title="Automations"
      line="What this workspace does when something happens in another Omberly app."
      loading={loading}
      onRefresh={reload}
    >
      {state === null ? (
        <p className={muted}>Loading automations…</p>
      ) : (
        <>
          {state.failed ? (
            <p role="alert" className="text-sm text-danger-fg">
              Could not load automations.
            </p>
          ) : state.actions.length === 0 ? (
            <p className={muted}>This server offers no automations yet.</p>
          ) : null}
          {state.actions.length > 0 ? (
            <ul className="space-y-3" aria-label="Automations">
              {state.actions.map((a) => {
                const rule = ruleOf(a);
                return (
                  <li key={a.key} aria-label={a.label} className="flex flex-wrap items-start gap-3 rounded-lg border border-line p-3 text-sm">
                    <div className="min-w-0 flex-1 space-y-1">
                      <p className="font-medium">{a.label}</p>
                      {a.description ? <p>{a.description}</p> : null}
                      <p className={muted}>
                        When <code className="font-mono text-xs">{a.event_types[0] ?? ''}</code> arrives from {sourceAppName(a.source_apps[0])}.
                      </p>
                    </div>
                    <Badge tone={rule ? (rule.enabled ? 'success' : 'warning') : undefined}>{rule ? (rule.enabled ? 'Active' : 'Paused') : 'Not set up'}</Badge>
                    <span className="flex gap-1">
                      <Button
                        size="sm"
                        variant={rule ? undefined : 'primary'}
                        aria-label={`${rule ? 'Edit' : 'Set up'} ${a.label}`}
                        onClick={() => setEditing(a)}
                      >
                        {rule ? 'Edit' : 'Set up'}
                      </Button>
                      {rule ? (
                        <Button size="sm" variant="ghost" className="text-danger-fg" aria-label={`Remove ${a.label}`} onClick={() => void remove(rule)}>
                          Remove
                        </Button>
                      ) : null}
                    </span>
                  </li>
                );
              })}
            </ul>
          ) : null}
          {state.deliveries.length > 0 ? <RecentEvents deliveries={state.deliveries.slice(0, 20)} /> : null}
        </>
      )}
      {editing && state ? (
        <RuleDialog
          nick={nick}
          action={editing}
          rule={ruleOf(editing)}
          statuses={state.statuses}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            showToast('Saved', 'success', undefined, 'Automation saved.');
            reload();
          }}
        />
      ) : null}
    </SectionFrame>
  );
}

function RecentEvents({ deliveries }: { deliveries: Delivery[] }) {
  return (
    <div>
      <h3 className="text-sm font-medium">Recent events</h3>
      <div className="mt-1 overflow-x-auto">
        <Table aria-label="Recent events">
          <thead>
            <tr>
              <Th>From</Th>
              <Th>Result</Th>
              <Th>Created</Th>
              <Th>When</Th>
            </tr>
          </thead>
          <tbody>
            {deliveries.map((d) => (
              <tr key={d.id}>
                <Td>
                  <span className="block break-all">{d.source_ref || d.event_type}</span>
                  <span className={cx(muted, 'block')}>{sourceAppName(d.source_app)}</span>
                </Td>
                <Td title={d.error || undefined}>{spaced(d.outcome)}</Td>
                <Td>{d.target_ref || '—'}</Td>
                <Td className="whitespace-nowrap">{dateTimeOrDash(d.processed_at || null)}</Td>
              </tr>
            ))}
          </tbody>
        </Table>
      </div>
    </div>
  );
}

function RuleDialog({
  nick,
  action,
  rule,
  statuses,
  onClose,
  onSaved,
}: {
  nick: string;
  action: AutomationAction;
  rule: Rule | undefined;
  statuses: StatusOption[] | null;
  onClose: () => void;
  onSaved: () => void;
}) {
  const id = useId();
  const [enabled, setEnabled] = useState(rule?.enabled ?? false);
  const [values, setValues] = useState(() => initialValues(action, rule));
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    setError('');
    setSuccess('');
    setErrors({});
    try {
      const a = await integrations.saveRule(nick, ruleBody(action, values, enabled));
      if (a.success) {
        setSuccess('Automation saved.');
        onSaved();
        return;
      }
      const fields = a.status === 422 ? fieldErrors(a.body as Record<string, unknown>) : {};
      if (Object.keys(fields).length > 0) {
        setErrors(fields);
        setError('Check the highlighted fields.');
      } else setError(answerMessage(a, 'Request failed'));
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : 'Request failed');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open && !saving) onClose();
      }}
      title={action.label}
      description={action.description}
      className="max-h-[90vh] max-w-lg overflow-y-auto"
    >
      <form
        className="mt-4 space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <label className="flex items-center gap-2 text-sm font-medium">
          <input type="checkbox" className="h-4 w-4 accent-violet-600" checked={enabled} onChange={(e) => setEnabled(e.target.checked)} />
          {enabled ? 'Active' : 'Paused'}
        </label>
        {action.fields.map((f) => (
          <FieldInput
            key={f.name}
            id={`${id}-${f.name}`}
            field={f}
            value={values[f.name] ?? ''}
            error={errors[f.name]}
            statuses={statuses}
            onChange={(v) => setValues((old) => ({ ...old, [f.name]: v }))}
          />
        ))}
        {error ? (
          <p role="alert" className="text-sm text-danger-fg">
            {error}
          </p>
        ) : null}
        {success ? (
          <p role="status" className="text-sm text-green-700 dark:text-green-400">
            {success}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button type="button" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" disabled={saving}>
            {saving ? 'Saving…' : 'Save automation'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

function FieldInput({
  id,
  field,
  value,
  error,
  statuses,
  onChange,
}: {
  id: string;
  field: ActionField;
  value: string;
  error: string | undefined;
  statuses: StatusOption[] | null;
  onChange: (v: string) => void;
}) {
  const described = [field.description ? `${id}-d` : '', error ? `${id}-e` : ''].filter(Boolean).join(' ') || undefined;
  const common = { id, 'aria-describedby': described, 'aria-invalid': error ? true : undefined } as const;
  let input;
  if (field.type === 'enum')
    input = (
      <select {...common} className={selectClass} value={value} onChange={(e) => onChange(e.target.value)}>
        {field.required ? null : <option value="">Default</option>}
        {field.options.map((o) => (
          <option key={o} value={o}>
            {spaced(o)}
          </option>
        ))}
      </select>
    );
  // Without loaded statuses the id can still be typed.
  else if (field.source === 'ticket_statuses' && statuses && statuses.length > 0)
    input = (
      <select {...common} className={selectClass} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Workspace default</option>
        {statuses.map((s) => (
          <option key={s.id} value={s.id}>
            {s.name}
          </option>
        ))}
      </select>
    );
  else if (field.type === 'bool')
    input = (
      <select {...common} className={selectClass} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Default</option>
        <option value="true">Yes</option>
        <option value="false">No</option>
      </select>
    );
  else input = <Input {...common} placeholder={field.default} value={value} onChange={(e) => onChange(e.target.value)} />;
  return (
    <div>
      <label htmlFor={id} className="text-sm font-medium">
        {field.label}
        {field.required ? ' *' : ''}
      </label>
      <div className="mt-1">{input}</div>
      {field.description ? (
        <p id={`${id}-d`} className={cx(muted, 'mt-1')}>
          {field.description}
        </p>
      ) : null}
      {error ? (
        <p id={`${id}-e`} className="mt-1 text-sm text-danger-fg">
          {error}
        </p>
      ) : null}
    </div>
  );
}
