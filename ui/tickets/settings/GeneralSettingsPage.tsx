import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useParams } from 'react-router';
import ChevronDown from 'lucide-react/icons/chevron-down';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Menu, MenuItem } from '../../kit/Menu';
import { Switch } from '../../kit/Switch';
import { DEFAULT_TICKET_SETTINGS, agentOptions, statusOptions, type ChoiceOption, type TicketSettings } from './ticketSettings';
import { agents as agentsFamily } from '../../team/agents/agentsService';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { ticketSettings } from './ticketSettingsService';

type Field = keyof TicketSettings;

const SAVE_FAILED = 'Failed to save. Please try again.';
/** The statuses and agents to choose from: the first page of up to 200 each. */
const LIST_LIMIT = 200;

interface ScreenState {
  loading: boolean;
  /** What the controls show. */
  values: TicketSettings;
  statuses: ChoiceOption[];
  agents: ChoiceOption[];
}

function Row({ title, description, children }: { title: string; description: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 rounded-lg border border-line bg-surface p-4">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        <p className="text-sm text-fg-muted">{description}</p>
      </div>
      {children}
    </section>
  );
}

const Saving = () => <span className="text-xs text-fg-muted">Saving…</span>;

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const [state, setState] = useState<ScreenState>({ loading: true, values: DEFAULT_TICKET_SETTINGS, statuses: [], agents: [] });
  const [saving, setSaving] = useState<Partial<Record<Field, boolean>>>({});
  const [failed, setFailed] = useState(false);
  // The last values the server accepted, per member: a failed save goes back to them.
  const saved = useRef<TicketSettings>(DEFAULT_TICKET_SETTINGS);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    const controller = new AbortController();
    const o = { signal: controller.signal };
    const quietly = <T,>(p: Promise<T>, what: string): Promise<T | null> =>
      p.catch((error: unknown) => {
        if (!controller.signal.aborted) console.warn(`Could not load the ${what}`, error);
        return null;
      });
    void Promise.all([
      quietly(ticketSettings.get(nick, o), 'ticket settings'),
      quietly(ticketStatuses.list(nick, 1, LIST_LIMIT, o), 'ticket statuses'),
      quietly(agentsFamily.list(nick, { page: 1, limit: LIST_LIMIT }, o), 'agents'),
    ]).then(([settings, statuses, agents]) => {
      if (controller.signal.aborted) return;
      const values = settings?.success ? settings.value : DEFAULT_TICKET_SETTINGS;
      saved.current = values;
      setState({
        loading: false,
        values,
        statuses: statuses?.success ? statusOptions(statuses.body) : [],
        agents: agents?.success ? agentOptions(agents.body) : [],
      });
    });
    return () => {
      alive.current = false;
      controller.abort();
    };
  }, [nick]);

  const save = useCallback(
    <F extends Field>(field: F, value: TicketSettings[F]) => {
      setFailed(false);
      setState((s) => ({ ...s, values: { ...s.values, [field]: value } }));
      setSaving((s) => ({ ...s, [field]: true }));
      const done = (ok: boolean) => {
        if (!alive.current) return;
        setSaving((s) => ({ ...s, [field]: false }));
        if (ok) {
          saved.current = { ...saved.current, [field]: value };
          return;
        }
        setFailed(true);
        setState((s) => ({ ...s, values: { ...s.values, [field]: saved.current[field] } }));
      };
      ticketSettings.update(nick, { [field]: value }).then(
        (answer) => done(answer.success),
        () => done(false),
      );
    },
    [nick],
  );

  const { loading, values, statuses, agents } = state;
  const statusName = values.assign_status_id === null ? 'Do not change' : (statuses.find((s) => s.id === values.assign_status_id)?.name ?? 'Selected status');
  const chosen = values.auto_participant_ids;
  const remaining = agents.filter((a) => !chosen.includes(a.id));
  const nameOf = (id: string) => agents.find((a) => a.id === id)?.name ?? id;
  const participantsBusy = loading || saving.auto_participant_ids === true;

  return (
    <div className="flex max-w-3xl flex-col gap-4">
      <div>
        <h2 className="text-lg font-semibold">General Settings</h2>
        <p className="text-sm text-fg-muted">Manage general ticket settings.</p>
      </div>
      {failed && (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {SAVE_FAILED}
        </p>
      )}

      <Row title="Show Open Confirmation" description="Should we show a confirmation message when opening a ticket?">
        <div className="flex items-center gap-3">
          <Switch
            label="Show Open Confirmation"
            checked={values.show_open_confirmation}
            disabled={loading || saving.show_open_confirmation === true}
            onCheckedChange={(checked) => save('show_open_confirmation', checked)}
          />
          {saving.show_open_confirmation && <Saving />}
        </div>
      </Row>

      <Row title="Status On Assign" description="When assigning an agent, automatically set the ticket status to:">
        <div className="flex items-center gap-3">
          <Menu
            label="Status On Assign"
            trigger={
              <Button
                aria-label={`Status On Assign: ${statusName}`}
                disabled={loading || saving.assign_status_id === true}
                className="min-w-56 justify-between"
              >
                <span className="truncate">{statusName}</span>
                <ChevronDown aria-hidden className="h-4 w-4" />
              </Button>
            }
          >
            <MenuItem onSelect={() => values.assign_status_id !== null && save('assign_status_id', null)}>Do not change</MenuItem>
            {statuses.map((s) => (
              <MenuItem key={s.id} onSelect={() => values.assign_status_id !== s.id && save('assign_status_id', s.id)}>
                {s.name}
              </MenuItem>
            ))}
          </Menu>
          {saving.assign_status_id && <Saving />}
        </div>
      </Row>

      <Row title="Auto Participants on Ticket Create" description="These agents will be automatically added as participants when a new ticket is created.">
        <div className="flex items-center gap-3">
          {remaining.length === 0 && !loading ? (
            <Button disabled className="min-w-56 justify-between">
              All agents added
            </Button>
          ) : (
            <Menu
              label="Add agent"
              trigger={
                <Button disabled={participantsBusy} className="min-w-56 justify-between">
                  <span>Add agent…</span>
                  <ChevronDown aria-hidden className="h-4 w-4" />
                </Button>
              }
            >
              {remaining.map((a) => (
                <MenuItem key={a.id} onSelect={() => save('auto_participant_ids', [...chosen, a.id])}>
                  {a.name}
                </MenuItem>
              ))}
            </Menu>
          )}
          {saving.auto_participant_ids && <Saving />}
        </div>
        {chosen.length > 0 ? (
          <ul aria-label="Auto participants" className="flex flex-wrap gap-2">
            {chosen.map((id) => (
              <li key={id} className="inline-flex items-center gap-1 rounded-full bg-accent-soft py-1 pl-3 pr-1 text-sm text-accent-soft-fg">
                <span>{nameOf(id)}</span>
                <button
                  type="button"
                  aria-label={`Remove ${nameOf(id)}`}
                  disabled={participantsBusy}
                  onClick={() =>
                    save(
                      'auto_participant_ids',
                      chosen.filter((x) => x !== id),
                    )
                  }
                  className="rounded-full p-0.5 hover:bg-violet-100 focus-visible:outline-2 focus-visible:outline-focus disabled:opacity-50 dark:hover:bg-violet-900"
                >
                  <X aria-hidden className="h-3.5 w-3.5" />
                </button>
              </li>
            ))}
          </ul>
        ) : (
          !loading && <p className="text-sm text-fg-muted">No auto-participants configured.</p>
        )}
      </Row>
    </div>
  );
}
