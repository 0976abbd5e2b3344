import { useId, useState, type FormEvent } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { Switch } from '../../kit/Switch';
import { PRIORITY_LABELS } from '../ticket';
import { organizationId } from '../api';
import { showToast } from '../ui';
import { formToBody, type SlaFormValues, type TimeUnit } from './slaPolicy';
import { slaPolicies } from './slaPolicyService';
import { answerMessage, thrownMessage } from '../../session';

export interface SlaPolicyDialogProps {
  nick: string;
  open: boolean;
  /** Filled from the policy being edited, or empty for a new one. */
  initial: SlaFormValues;
  onOpenChange: (open: boolean) => void;
  onSaved: () => void;
}

export function SlaPolicyDialog({ nick, open, initial, onOpenChange, onSaved }: SlaPolicyDialogProps) {
  const editing = Boolean(initial.id);
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title={editing ? 'Edit SLA Policy' : 'Create SLA Policy'} className="max-w-lg">
      {/* The form mounts with the dialog, so every opening starts from `initial`. */}
      <SlaPolicyForm nick={nick} initial={initial} onClose={() => onOpenChange(false)} onSaved={onSaved} />
    </Dialog>
  );
}

const selectClass =
  'h-10 rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

function SlaPolicyForm({ nick, initial, onClose, onSaved }: { nick: string; initial: SlaFormValues; onClose: () => void; onSaved: () => void }) {
  const [values, setValues] = useState<SlaFormValues>(initial);
  const [saving, setSaving] = useState(false);
  const ids = { name: useId(), priority: useId(), response: useId(), resolution: useId(), warn: useId(), warnHint: useId() };
  const set = (patch: Partial<SlaFormValues>) => setValues((v) => ({ ...v, ...patch }));

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    if (values.priority === '') {
      showToast('Please select a priority', 'warning');
      return;
    }
    const orgId = organizationId(nick);
    if (orgId === undefined) {
      showToast('Organization not found', 'error');
      return;
    }
    const body = formToBody(values, orgId);
    if (!body) return;
    setSaving(true);
    try {
      const answer = values.id ? await slaPolicies.update(nick, values.id, body) : await slaPolicies.create(nick, body);
      if (answer.success) {
        onClose();
        onSaved();
        return;
      }
      console.error('Save failed:', answerMessage(answer, 'Save failed'));
    } catch (error) {
      console.error('Save failed:', thrownMessage(error, 'Save failed'));
    }
    setSaving(false);
  }

  return (
    <form className="mt-4 space-y-4" onSubmit={save} noValidate>
      <div className="space-y-1">
        <label htmlFor={ids.name} className="text-sm font-medium">
          Name
        </label>
        <Input id={ids.name} value={values.name} placeholder="Enter policy name" onChange={(e) => set({ name: e.target.value })} autoFocus />
      </div>
      <div className="space-y-1">
        <label htmlFor={ids.priority} className="text-sm font-medium">
          Priority
        </label>
        <select id={ids.priority} className={`${selectClass} w-full`} value={values.priority} onChange={(e) => set({ priority: e.target.value })}>
          <option value="" disabled>
            Select priority
          </option>
          {PRIORITY_LABELS.map((label, i) => (
            <option key={label} value={String(i)}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <TimeField
        id={ids.response}
        label="First Response Time"
        value={values.responseTime}
        unit={values.responseUnit}
        onValue={(responseTime) => set({ responseTime })}
        onUnit={(responseUnit) => set({ responseUnit })}
      />
      <TimeField
        id={ids.resolution}
        label="Resolution Time"
        value={values.resolutionTime}
        unit={values.resolutionUnit}
        onValue={(resolutionTime) => set({ resolutionTime })}
        onUnit={(resolutionUnit) => set({ resolutionUnit })}
      />
      <div className="space-y-1">
        <label htmlFor={ids.warn} className="text-sm font-medium">
          Warn before breach
        </label>
        <div className="flex items-center gap-2">
          <Input
            id={ids.warn}
            type="number"
            min={1}
            placeholder="60"
            className="w-24"
            aria-describedby={ids.warnHint}
            value={values.warnBefore}
            onChange={(e) => set({ warnBefore: e.target.value })}
          />
          <p id={ids.warnHint} className="text-xs text-fg-muted">
            minutes before a response or resolution clock runs out, the assigned agent and participants are notified.
          </p>
        </div>
      </div>
      <div className="flex items-center gap-3">
        <Switch label="Only in business hours" checked={values.onlyInBusinessHours} onCheckedChange={(onlyInBusinessHours) => set({ onlyInBusinessHours })} />
        <span className="text-sm" aria-hidden="true">
          Only in business hours
        </span>
      </div>
      <div className="flex justify-end gap-2 pt-2">
        <Button variant="secondary" onClick={onClose}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" disabled={saving}>
          {values.id ? 'Update' : 'Save'}
        </Button>
      </div>
    </form>
  );
}

function TimeField({
  id,
  label,
  value,
  unit,
  onValue,
  onUnit,
}: {
  id: string;
  label: string;
  value: string;
  unit: TimeUnit;
  onValue: (v: string) => void;
  onUnit: (u: TimeUnit) => void;
}) {
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <div className="flex gap-2">
        <Input id={id} type="number" min={0} placeholder="Time" value={value} onChange={(e) => onValue(e.target.value)} />
        <select aria-label={`${label} unit`} className={selectClass} value={unit} onChange={(e) => onUnit(e.target.value as TimeUnit)}>
          <option value="minutes">Minutes</option>
          <option value="hours">Hours</option>
        </select>
      </div>
    </div>
  );
}
