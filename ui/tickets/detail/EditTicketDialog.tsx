import { useEffect, useState } from 'react';
import { Button, Dialog, Input } from '../../kit';
import { answerMessage } from '../api';
import { tickets } from '../ticketsService';
import { PRIORITY_OPTIONS, codeAndName } from '../ticket';
import { detailLookups } from './detailService';
import { agentsOf, type AgentChoice } from './ForwardDialog';
import { participants as peopleApi } from './detailService';
import type { StatusOption, TicketView } from './model';

interface FieldOption {
  value: string;
  label: string;
  is_active?: boolean;
}

export interface FieldDefinition {
  id: string;
  label: string;
  field_type: string;
  is_required: boolean;
  placeholder: string;
  options: FieldOption[];
}

type Raw = Record<string, unknown>;
const rows = (data: unknown): Raw[] => {
  const d = data as { items?: unknown };
  const list = Array.isArray(data) ? data : d && Array.isArray(d.items) ? d.items : [];
  return (list as unknown[]).filter((x): x is Raw => typeof x === 'object' && x !== null);
};

export function definitionsOf(data: unknown): FieldDefinition[] {
  return rows(data).map((d) => ({
    id: String(d.id ?? ''),
    label: String(d.field_label || d.label || ''),
    field_type: String(d.field_type ?? 'text'),
    is_required: d.is_required === true,
    placeholder: String(d.placeholder ?? ''),
    options: (Array.isArray(d.options) ? d.options : []).map((o: Raw) => ({ value: String(o.value ?? ''), label: String(o.label ?? o.value ?? ''), is_active: o.is_active as boolean | undefined })),
  }));
}

export function storedValuesOf(data: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  for (const v of rows(data)) {
    const id = String(v.field_definition_id || v.field_id || v.definition_id || '');
    if (id) out[id] = String(v.value ?? '');
  }
  return out;
}

function FieldControl({ def, value, onChange }: { def: FieldDefinition; value: string; onChange: (v: string) => void }) {
  const label = `${def.label}${def.is_required ? ' *' : ''}`;
  const options = def.options.filter((o) => o.is_active !== false);
  const box = 'mt-1 w-full rounded-md border border-slate-300 px-2 py-1.5 text-sm dark:bg-slate-900';
  switch (def.field_type) {
    case 'multi_line':
      return <label className="block text-sm">{label}<textarea rows={3} className={box} placeholder={def.placeholder} value={value} onChange={(e) => onChange(e.target.value)} /></label>;
    case 'checkbox':
      return (
        <fieldset className="text-sm"><legend>{label}</legend>
          <label className="flex items-center gap-2"><input type="checkbox" checked={value === 'true'} onChange={(e) => onChange(e.target.checked ? 'true' : 'false')} />{def.placeholder || 'Yes'}</label>
        </fieldset>
      );
    case 'select':
    case 'radio':
      return (
        <label className="block text-sm">{label}
          <select className={box} value={value} onChange={(e) => onChange(e.target.value)}>
            <option value="">{def.placeholder || 'Select…'}</option>
            {options.map((o) => <option key={o.value} value={o.value}>{o.label}</option>)}
          </select>
        </label>
      );
    case 'multi_select': {
      const chosen = value ? value.split(',') : [];
      return (
        <fieldset className="text-sm"><legend>{label}</legend>
          {options.map((o) => (
            <label key={o.value} className="mr-3 inline-flex items-center gap-1">
              <input
                type="checkbox"
                checked={chosen.includes(o.value)}
                onChange={(e) => onChange((e.target.checked ? [...chosen, o.value] : chosen.filter((c) => c !== o.value)).join(','))}
              />
              {o.label}
            </label>
          ))}
        </fieldset>
      );
    }
    default: {
      const type = { number: 'number', decimal: 'number', date: 'date', datetime: 'datetime-local', email: 'email', url: 'url' }[def.field_type] ?? 'text';
      return <label className="block text-sm">{label}<Input className="mt-1" type={type} step={def.field_type === 'decimal' ? 'any' : undefined} placeholder={def.placeholder} value={value} onChange={(e) => onChange(e.target.value)} /></label>;
    }
  }
}

interface Choice {
  id: string;
  label: string;
}

/** A choice with its own search box whose list reloads on every keystroke. */
function SearchChoice({ label, search, placeholder, value, choices, onSearch, onChange, empty }: {
  label: string; search: string; placeholder: string; value: string; choices: Choice[]; onSearch: (t: string) => void; onChange: (id: string) => void; empty: string;
}) {
  return (
    <fieldset className="text-sm">
      <legend>{label}</legend>
      <Input aria-label={placeholder} placeholder={placeholder} value={search} onChange={(e) => onSearch(e.target.value)} className="mb-1" />
      <select aria-label={label} className="h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{empty}</option>
        {choices.map((c) => <option key={c.id} value={c.id}>{c.label}</option>)}
      </select>
    </fieldset>
  );
}

const contactChoices = (data: unknown): Choice[] =>
  rows(data).map((c) => ({ id: String(c.id ?? ''), label: codeAndName(c.code, c.display_name || c.name || '') }));

export function EditTicketDialog({
  nick, open, onOpenChange, view, statusOptions, lockedOpenId, onSaving, onSaved,
}: {
  nick: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  view: TicketView;
  statusOptions: StatusOption[];
  lockedOpenId: string | undefined;
  onSaving: (saving: boolean) => void;
  onSaved: () => void;
}) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [priority, setPriority] = useState('0');
  const [statusId, setStatusId] = useState('');
  const [assigneeId, setAssigneeId] = useState('');
  const [customerId, setCustomerId] = useState('');
  const [contactId, setContactId] = useState('');
  const [agentSearch, setAgentSearch] = useState('');
  const [customerSearch, setCustomerSearch] = useState('');
  const [contactSearch, setContactSearch] = useState('');
  const [agents, setAgents] = useState<AgentChoice[]>([]);
  const [customers, setCustomers] = useState<Choice[]>([]);
  const [contacts, setContacts] = useState<Choice[]>([]);
  const [defs, setDefs] = useState<FieldDefinition[]>([]);
  const [values, setValues] = useState<Record<string, string>>({});
  const [fieldsLoading, setFieldsLoading] = useState(false);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const loadAgents = (t: string) => peopleApi.listAssignableAgents(nick, t).then((a) => setAgents(a.success ? agentsOf(a.body.data) : [])).catch(() => {});
  const loadCustomers = (t: string) => detailLookups.contacts(nick, 1, t).then((a) => setCustomers(a.success ? contactChoices(a.body.data) : [])).catch(() => {});
  const loadContacts = (t: string) => detailLookups.contacts(nick, 0, t).then((a) => setContacts(a.success ? contactChoices(a.body.data) : [])).catch(() => {});

  useEffect(() => {
    if (!open) return;
    // Opening resets the form from the ticket.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setTitle(view.title);
    setDescription(view.description);
    setPriority(view.priority === undefined ? '0' : String(view.priority));
    setStatusId(view.ticket_status_id);
    setAssigneeId(view.assignee_id);
    setCustomerId(view.customer_id);
    setContactId(view.contact_id);
    setAgentSearch('');
    setCustomerSearch('');
    setContactSearch('');
    setError('');
    setDefs([]);
    setValues({});
    setFieldsLoading(true);
    void loadAgents('');
    void loadCustomers('');
    void loadContacts('');
    Promise.all([detailLookups.activeTicketFields(nick), detailLookups.ticketFieldValues(nick, view.id)])
      .then(([d, v]) => {
        setDefs(d.success ? definitionsOf(d.body.data) : []);
        setValues(v.success ? storedValuesOf(v.body.data) : {});
      })
      .catch((e: unknown) => console.error('Error fetching ticket details:', e))
      .finally(() => setFieldsLoading(false));
    // Opening copies the ticket once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const save = async () => {
    if (!title.trim()) return setError('Title is required.');
    const missing = defs.find((d) => d.is_required && !(values[d.id] ?? '').trim());
    if (missing) return setError(`${missing.label || 'A required field'} is required.`);
    setError('');
    setSaving(true);
    onSaving(true);
    try {
      const body: Record<string, unknown> = { title: title.trim(), description: description.trim(), priority: parseInt(priority, 10) || 0 };
      if (statusId && statusId !== view.ticket_status_id) {
        if (statusId === lockedOpenId) return setError('This ticket cannot be moved back to Open once it has progressed.');
        body.status_id = statusId;
      }
      if (assigneeId && assigneeId !== view.assignee_id) body.assigned_agent_id = assigneeId;
      if (customerId && customerId !== view.customer_id) body.customer_id = customerId;
      if (contactId && contactId !== view.contact_id) body.contact_id = contactId;
      const a = await tickets.update(nick, view.id, body);
      if (!a.success) return setError(answerMessage(a, 'Failed to update ticket.'));
      if (defs.length > 0) {
        const v = await detailLookups.replaceTicketFieldValues(nick, view.id, defs.map((d) => ({ field_definition_id: d.id, value: values[d.id] ?? '' })));
        if (!v.success) return setError(answerMessage(v, 'Ticket saved, but the custom fields could not be.'));
      }
      onOpenChange(false);
      onSaved();
    } catch {
      setError('Something went wrong. Please try again.');
    } finally {
      setSaving(false);
      onSaving(false);
    }
  };

  const agentChoices = agents.map((a) => ({ id: a.id, label: a.name }));
  if (assigneeId && !agentChoices.some((a) => a.id === assigneeId)) agentChoices.unshift({ id: assigneeId, label: view.assignee_name || assigneeId });

  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Edit ticket" description={`#${view.ticketNumber}`} className="max-h-[90vh] max-w-2xl overflow-y-auto">
      <form className="mt-3 space-y-3" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <label className="block text-sm">Title<Input className="mt-1" placeholder="Ticket title" value={title} onChange={(e) => setTitle(e.target.value)} /></label>
        <label className="block text-sm">Description
          <textarea rows={4} className="mt-1 w-full rounded-md border border-slate-300 p-2 dark:bg-slate-900" placeholder="Describe the issue…" value={description} onChange={(e) => setDescription(e.target.value)} />
        </label>
        <div className="grid grid-cols-2 gap-3">
          <label className="block text-sm">Priority
            <select className="mt-1 h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900" value={priority} onChange={(e) => setPriority(e.target.value)}>
              {PRIORITY_OPTIONS.map((p) => <option key={p.value} value={String(p.value)}>{p.label}</option>)}
            </select>
          </label>
          <label className="block text-sm">Status
            <select className="mt-1 h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900" value={statusId} onChange={(e) => setStatusId(e.target.value)}>
              {statusOptions.map((s) => <option key={s.id} value={s.id} disabled={s.id === lockedOpenId}>{s.name}</option>)}
            </select>
          </label>
        </div>
        <SearchChoice label="Assigned to" search={agentSearch} placeholder="Search agents…" value={assigneeId} choices={agentChoices} empty="Unassigned"
          onSearch={(t) => { setAgentSearch(t); void loadAgents(t); }} onChange={setAssigneeId} />
        <div className="grid grid-cols-2 gap-3">
          <SearchChoice label="Customer" search={customerSearch} placeholder="Search customers…" value={customerId} choices={customers} empty=""
            onSearch={(t) => { setCustomerSearch(t); void loadCustomers(t); }} onChange={setCustomerId} />
          <SearchChoice label="Contact" search={contactSearch} placeholder="Search contacts…" value={contactId} choices={contacts} empty=""
            onSearch={(t) => { setContactSearch(t); void loadContacts(t); }} onChange={setContactId} />
        </div>
        <section aria-label="Fields" className="space-y-2">
          <h3 className="text-sm font-semibold">Fields</h3>
          {fieldsLoading ? <p className="text-sm text-slate-500">Loading fields…</p> : defs.map((d) => (
            <FieldControl key={d.id} def={d} value={values[d.id] ?? ''} onChange={(v) => setValues((s) => ({ ...s, [d.id]: v }))} />
          ))}
        </section>
        {error ? <p role="alert" className="text-sm text-red-700">{error}</p> : null}
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>{saving ? 'Saving…' : 'Save'}</Button>
        </div>
      </form>
    </Dialog>
  );
}
