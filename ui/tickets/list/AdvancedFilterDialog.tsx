import { useState } from 'react';
import Plus from 'lucide-react/icons/plus';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import type { FieldDefinition } from '../../custom-fields/customField';
import { emptyCfRow, type CfRow, type Conditions } from './model';
import type { Lookups } from './lookups';

const contains = (name: string, text: string) => name.toLowerCase().includes(text.trim().toLowerCase());
const box = 'h-9 w-full rounded-md border border-line-strong bg-surface px-2 text-sm disabled:opacity-60';

export interface AdvancedFilterDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  conditions: Conditions;
  lookups: Lookups;
  onApply: (conditions: Conditions) => void;
  onClear: () => void;
  title?: string;
  description?: string;
  /** Whether the dialog offers the assignee condition. */
  withAssignee?: boolean;
}

/** The dialog edits a copy; nothing changes until "Apply". */
export function AdvancedFilterDialog(props: AdvancedFilterDialogProps) {
  return (
    <Dialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title={props.title ?? 'Filters'}
      description={props.description ?? 'Filter tickets by SLA, custom fields, and breach status.'}
      className="max-w-2xl"
    >
      {props.open ? <Body {...props} /> : null}
    </Dialog>
  );
}

function Body({ conditions, lookups, onApply, onClear, withAssignee = true }: AdvancedFilterDialogProps) {
  const [draft, setDraft] = useState<Conditions>(() => ({ ...conditions, cfRows: conditions.cfRows.length ? conditions.cfRows : [emptyCfRow()] }));
  const [statusText, setStatusText] = useState('');
  const [policyText, setPolicyText] = useState('');
  const [agentText, setAgentText] = useState('');
  const [fieldText, setFieldText] = useState('');
  const patch = (p: Partial<Conditions>) => setDraft((d) => ({ ...d, ...p }));
  const statusName = (id: string) => lookups.statuses.find((s) => s.id === id)?.name ?? id;
  const toggleStatus = (id: string, on: boolean) =>
    patch({ statusIds: on ? [...draft.statusIds.filter((s) => s !== id), id] : draft.statusIds.filter((s) => s !== id) });
  const setRow = (key: string, p: Partial<CfRow>) => patch({ cfRows: draft.cfRows.map((r) => (r.key === key ? { ...r, ...p } : r)) });
  const fields = lookups.fields.filter((f) => contains(f.label, fieldText));

  return (
    <div className="mt-4 max-h-[70vh] space-y-5 overflow-y-auto pr-1 text-sm">
      <section aria-labelledby="adv-status">
        <h3 id="adv-status" className="mb-2 font-medium">
          Ticket Status
        </h3>
        <Input aria-label="Search status" placeholder="Search status…" value={statusText} onChange={(e) => setStatusText(e.target.value)} />
        {draft.statusIds.length ? (
          <ul className="mt-2 flex flex-wrap gap-1" aria-label="Chosen statuses">
            {draft.statusIds.map((id) => (
              <li key={id} className="inline-flex items-center gap-1 rounded-full bg-violet-100 px-2 py-0.5 text-xs text-violet-800">
                {statusName(id)}
                <button type="button" aria-label={`Remove ${statusName(id)}`} onClick={() => toggleStatus(id, false)}>
                  <X size={12} />
                </button>
              </li>
            ))}
          </ul>
        ) : null}
        <div className="mt-2 max-h-36 space-y-1 overflow-y-auto">
          {lookups.statuses
            .filter((s) => contains(s.name, statusText))
            .map((s) => (
              <label key={s.id} className="flex items-center gap-2">
                <input type="checkbox" checked={draft.statusIds.includes(s.id)} onChange={(e) => toggleStatus(s.id, e.target.checked)} />
                {s.name}
              </label>
            ))}
        </div>
      </section>

      <SingleChoice
        heading="SLA Policy"
        searchLabel="Search policy…"
        allLabel="All policies"
        group="adv-policy"
        text={policyText}
        onText={setPolicyText}
        options={lookups.policies}
        value={draft.slaPolicyId}
        onChange={(v) => patch({ slaPolicyId: v })}
      />
      {withAssignee ? (
        <SingleChoice
          heading="Assignee"
          searchLabel="Search assignee…"
          allLabel="All assignees"
          group="adv-agent"
          text={agentText}
          onText={setAgentText}
          options={lookups.agents}
          value={draft.assigneeId}
          onChange={(v) => patch({ assigneeId: v })}
        />
      ) : null}

      <section aria-labelledby="adv-cf">
        <div className="mb-2 flex items-center justify-between">
          <h3 id="adv-cf" className="font-medium">
            Custom fields
          </h3>
          <Button size="sm" onClick={() => patch({ cfRows: [...draft.cfRows, emptyCfRow()] })}>
            <Plus size={14} /> Add
          </Button>
        </div>
        <Input aria-label="Search fields" placeholder="Search fields…" value={fieldText} onChange={(e) => setFieldText(e.target.value)} />
        <ul className="mt-2 space-y-2">
          {draft.cfRows.map((row, i) => {
            const def = lookups.fields.find((f) => f.id === row.field_definition_id);
            return (
              <li key={row.key} className="flex items-center gap-2">
                <select
                  aria-label={`Field ${i + 1}`}
                  className={box}
                  value={row.field_definition_id}
                  onChange={(e) => {
                    const f = lookups.fields.find((x) => x.id === e.target.value);
                    setRow(row.key, { field_definition_id: e.target.value, field_type: f?.field_type ?? '', value: '' });
                  }}
                >
                  <option value="" disabled>
                    Select a field
                  </option>
                  <option value="">None</option>
                  {(def && !fields.includes(def) ? [def, ...fields] : fields).map((f) => (
                    <option key={f.id} value={f.id}>
                      {f.label}
                    </option>
                  ))}
                </select>
                <ValueControl label={`Value ${i + 1}`} def={def} value={row.value} onChange={(v) => setRow(row.key, { value: v })} />
                <Button
                  size="icon"
                  variant="ghost"
                  aria-label={`Remove condition ${i + 1}`}
                  disabled={draft.cfRows.length === 1}
                  onClick={() => patch({ cfRows: draft.cfRows.filter((r) => r.key !== row.key) })}
                >
                  <X size={14} />
                </Button>
              </li>
            );
          })}
        </ul>
      </section>

      <label className="flex items-start gap-2">
        <input type="checkbox" className="mt-1" checked={draft.mySlaBreaches} onChange={(e) => patch({ mySlaBreaches: e.target.checked })} />
        <span>
          <span className="font-medium">My SLA breaches</span>
          <span className="block text-fg-muted">Only tickets where you are a participant and SLA is breached.</span>
        </span>
      </label>

      <div className="flex justify-end gap-2 border-t border-line pt-3">
        <Button onClick={onClear}>Clear</Button>
        <Button variant="primary" onClick={() => onApply(draft)}>
          Apply
        </Button>
      </div>
    </div>
  );
}

function SingleChoice(p: {
  heading: string;
  searchLabel: string;
  allLabel: string;
  group: string;
  text: string;
  onText: (t: string) => void;
  options: { id: string; name: string }[];
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <section aria-labelledby={p.group}>
      <h3 id={p.group} className="mb-2 font-medium">
        {p.heading}
      </h3>
      <Input aria-label={p.searchLabel.replace('…', '')} placeholder={p.searchLabel} value={p.text} onChange={(e) => p.onText(e.target.value)} />
      <div role="radiogroup" aria-labelledby={p.group} className="mt-2 max-h-36 space-y-1 overflow-y-auto">
        <label className="flex items-center gap-2">
          <input type="radio" name={p.group} checked={p.value === ''} onChange={() => p.onChange('')} />
          {p.allLabel}
        </label>
        {p.options
          .filter((o) => contains(o.name, p.text))
          .map((o) => (
            <label key={o.id} className="flex items-center gap-2">
              <input type="radio" name={p.group} checked={p.value === o.id} onChange={() => p.onChange(o.id)} />
              {o.name}
            </label>
          ))}
      </div>
    </section>
  );
}

function ValueControl({ label, def, value, onChange }: { label: string; def: FieldDefinition | undefined; value: string; onChange: (v: string) => void }) {
  const type = def?.field_type ?? '';
  if (type === 'select' || type === 'radio' || type === 'checkbox') {
    const options =
      type === 'checkbox'
        ? [
            { value: 'true', label: 'True' },
            { value: 'false', label: 'False' },
          ]
        : (def?.options ?? []);
    return (
      <select aria-label={label} className={box} value={value} disabled={!def} onChange={(e) => onChange(e.target.value)}>
        <option value="">Any</option>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    );
  }
  if (type === 'date' || type === 'datetime') {
    return (
      <input
        aria-label={label}
        className={box}
        type={type === 'date' ? 'date' : 'datetime-local'}
        value={value}
        disabled={!def}
        onChange={(e) => onChange(e.target.value)}
      />
    );
  }
  return <input aria-label={label} className={box} placeholder="Value contains…" value={value} disabled={!def} onChange={(e) => onChange(e.target.value)} />;
}
