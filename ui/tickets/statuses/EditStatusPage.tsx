import { useEffect, useState, type FormEvent } from 'react';
import { useNavigate, useParams } from 'react-router';
import { Button } from '../../kit/Button';
import { Spinner } from '../../kit/Spinner';
import { confirmed, organizationId } from '../api';
import { showToast } from '../ui';
import { StatusFields } from './StatusFields';
import type { TicketStatus } from './status';
import { ticketStatuses } from './ticketStatusService';
import { answerMessage, failureMessage, thrownMessage } from '../../session';

type Load = { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'ready'; status: TicketStatus };

export function Component() {
  const params = useParams();
  const nick = params.organization_nickname ?? '';
  const id = params.id ?? '';
  const navigate = useNavigate();
  const [loaded, setLoaded] = useState<{ key: string; load: Load }>({ key: '', load: { kind: 'loading' } });
  const loadKey = `${nick}\u0000${id}`;
  const load: Load = loaded.key === loadKey ? loaded.load : { kind: 'loading' };
  const [name, setName] = useState('');
  const [systemStatus, setSystemStatus] = useState('0');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const backToList = () => navigate(`/${nick}/ticket-status`);

  useEffect(() => {
    const controller = new AbortController();
    const key = `${nick}\u0000${id}`;
    const setLoad = (l: Load) => setLoaded({ key, load: l });
    ticketStatuses
      .get(nick, id, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) {
          setLoad({ kind: 'error', message: answerMessage(answer, 'Failed to load ticket') });
          return;
        }
        const status = answer.value;
        setName(status.name);
        setSystemStatus(String(status.system_status ?? 0));
        setLoad({ kind: 'ready', status });
      })
      .catch((e: unknown) => {
        const message = failureMessage(e, 'Failed to load ticket');
        if (!controller.signal.aborted && message !== null) setLoad({ kind: 'error', message });
      });
    return () => controller.abort();
  }, [nick, id]);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (load.kind !== 'ready' || saving) return;
    setSaving(true);
    setError('');
    try {
      const answer = await ticketStatuses.update(nick, id, {
        entry_status: load.status.entry_status ?? 0,
        name: name.trim(),
        order_number: load.status.order_number ?? 0,
        organization_id: organizationId(nick),
        system_status: Number(systemStatus),
      });
      if (confirmed(answer)) {
        showToast('Ticket updated successfully', 'success');
        backToList();
      } else {
        setError(answerMessage(answer, `Failed (${answer.status})`));
      }
    } catch (e) {
      setError(thrownMessage(e, 'Failed to save'));
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="mx-auto w-full max-w-lg space-y-4 p-4">
      <div className="flex items-center justify-between">
        <h1 className="text-xl font-semibold">Ticket Status</h1>
        <Button variant="ghost" size="icon" aria-label="Close" onClick={backToList}>
          <span aria-hidden="true">✕</span>
        </Button>
      </div>
      {load.kind === 'loading' ? (
        <Spinner label="Loading ticket status" />
      ) : load.kind === 'error' ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {load.message}
        </p>
      ) : (
        <form className="space-y-4" onSubmit={save} noValidate>
          <StatusFields name={name} onNameChange={setName} systemStatus={systemStatus} onSystemStatusChange={setSystemStatus} />
          {error ? (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          ) : null}
          <div className="flex justify-end gap-2">
            <Button variant="secondary" onClick={() => navigate(-1)}>
              Cancel
            </Button>
            <Button type="submit" variant="primary" disabled={saving}>
              {saving ? 'Saving…' : 'Save'}
            </Button>
          </div>
        </form>
      )}
    </div>
  );
}
