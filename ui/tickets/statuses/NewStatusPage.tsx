import { useState, type FormEvent } from 'react';
import { useNavigate, useParams } from 'react-router';
import { Button } from '../../kit/Button';
import { confirmed, hasAccessToken, organizationId } from '../api';
import { showToast } from '../ui';
import { StatusFields } from './StatusFields';
import { ticketStatuses } from './ticketStatusService';
import { answerMessage, thrownMessage } from '../../session';

export interface NewStatusFormProps {
  onCancel?: () => void;
  onSuccess?: () => void;
}

/** Creates a status at the head of the workflow; embeddable with its own actions. */
export function NewStatusForm({ onCancel, onSuccess }: NewStatusFormProps) {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const [name, setName] = useState('');
  const [systemStatus, setSystemStatus] = useState('');
  const [saving, setSaving] = useState(false);
  const backToList = () => navigate(`/${nick}/ticket-status`);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    if (!name.trim()) {
      showToast('Name is required', 'warning');
      return;
    }
    if (!hasAccessToken()) {
      showToast('Authentication token missing', 'error');
      return;
    }
    setSaving(true);
    try {
      const answer = await ticketStatuses.create(nick, {
        name: name.trim(),
        order_number: 1,
        organization_id: organizationId(nick),
        system_status: systemStatus === '' ? null : Number(systemStatus),
      });
      if (confirmed(answer)) {
        if (onSuccess) onSuccess();
        else backToList();
      } else {
        showToast(answerMessage(answer, 'Failed to save'), 'error');
      }
    } catch (error) {
      showToast(thrownMessage(error, 'Failed to save'), 'error');
    } finally {
      setSaving(false);
    }
  }

  return (
    <form className="space-y-4" onSubmit={save} noValidate>
      <h1 className="text-xl font-semibold">Ticket Status</h1>
      <StatusFields name={name} onNameChange={setName} systemStatus={systemStatus} onSystemStatusChange={setSystemStatus} />
      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={onCancel ?? backToList}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" disabled={saving}>
          Save
        </Button>
      </div>
    </form>
  );
}

export function Component() {
  return (
    <div className="mx-auto w-full max-w-lg p-4">
      <NewStatusForm />
    </div>
  );
}
