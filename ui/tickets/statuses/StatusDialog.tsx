import { useId, useState, type FormEvent } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { SYSTEM_STATES, checkStatusForm, type StatusFormValues, type TicketStatus } from './status';
import { ticketStatuses } from './ticketStatusService';
import { confirmed } from '../api';
import { askConfirm, showToast } from '../ui';
import { answerMessage, thrownMessage } from '../../session';

export interface StatusDialogProps {
  nick: string;
  open: boolean;
  /** Filled from the status being edited, or empty for a new one. */
  initial: StatusFormValues;
  /** Rows of the page shown behind the dialog, for the order-number check. */
  shown: readonly TicketStatus[];
  onOpenChange: (open: boolean) => void;
  onSaved: () => void;
}

export const EMPTY_STATUS_FORM: StatusFormValues = { name: '', systemStatus: '', orderNumber: '1' };

export function StatusDialog({ nick, open, initial, shown, onOpenChange, onSaved }: StatusDialogProps) {
  const editing = Boolean(initial.id);
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={editing ? 'Edit Ticket Status' : 'Create Ticket Status'}
      description={editing ? 'Update ticket status details. Click save when done.' : 'Add ticket status details. Click save when done.'}
    >
      {/* The form mounts with the dialog, so every opening starts from `initial`. */}
      <StatusForm nick={nick} initial={initial} shown={shown} onClose={() => onOpenChange(false)} onSaved={onSaved} />
    </Dialog>
  );
}

function StatusForm({
  nick,
  initial,
  shown,
  onClose,
  onSaved,
}: {
  nick: string;
  initial: StatusFormValues;
  shown: readonly TicketStatus[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const [values, setValues] = useState<StatusFormValues>(initial);
  const [saving, setSaving] = useState(false);
  const nameId = useId();
  const orderId = useId();
  const statusId = useId();

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    const check = checkStatusForm(values, shown);
    if (!check.ok) {
      showToast(check.warning, 'warning');
      return;
    }
    if (check.orderTaken) {
      const go = await askConfirm('Order number already exists. Insert here and shift other statuses down?', {
        title: 'Reorder statuses',
        confirmText: 'Insert and shift',
      });
      if (!go) return;
    }
    setSaving(true);
    try {
      const answer = values.id ? await ticketStatuses.update(nick, values.id, check.body) : await ticketStatuses.create(nick, check.body);
      if (confirmed(answer)) {
        onClose();
        onSaved();
        return;
      }
      showToast(answerMessage(answer, 'Failed to save'), 'error');
    } catch (error) {
      showToast(thrownMessage(error, 'Failed to save'), 'error');
    }
    setSaving(false);
  }

  const set = (patch: Partial<StatusFormValues>) => setValues((v) => ({ ...v, ...patch }));

  return (
    <form className="mt-4 space-y-4" onSubmit={save} noValidate>
      <div className="space-y-1">
        <label htmlFor={nameId} className="text-sm font-medium">
          Name
        </label>
        <Input id={nameId} value={values.name} placeholder="e.g. In Review" onChange={(e) => set({ name: e.target.value })} autoFocus />
      </div>
      <div className="space-y-1">
        <label htmlFor={orderId} className="text-sm font-medium">
          Order Number
        </label>
        <Input
          id={orderId}
          type="number"
          min={1}
          step={1}
          inputMode="numeric"
          placeholder="e.g. 1"
          value={values.orderNumber}
          onChange={(e) => set({ orderNumber: e.target.value })}
        />
      </div>
      <div className="space-y-1">
        <label htmlFor={statusId} className="text-sm font-medium">
          Status
        </label>
        <SystemStateSelect id={statusId} value={values.systemStatus} onChange={(systemStatus) => set({ systemStatus })} />
      </div>
      <div className="flex justify-end gap-2 pt-2">
        <Button variant="secondary" onClick={onClose}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" disabled={saving}>
          Save Changes
        </Button>
      </div>
    </form>
  );
}

export function SystemStateSelect({ id, value, onChange }: { id: string; value: string; onChange: (value: string) => void }) {
  return (
    <select
      id={id}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className="h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus"
    >
      <option value="" disabled>
        Select status
      </option>
      {SYSTEM_STATES.map((s) => (
        <option key={s.code} value={String(s.code)}>
          {s.label}
        </option>
      ))}
    </select>
  );
}
