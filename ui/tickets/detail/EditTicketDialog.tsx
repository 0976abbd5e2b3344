import { useEffect, useState } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { tickets } from '../ticketsService';
import { PRIORITY_OPTIONS, codeAndName } from '../ticket';
import { contacts as contactsFamily } from '../../customers/contactsService';
import { answerMessage } from '../../session';
import { agentsOf, type AgentChoice } from './ForwardDialog';
import { participants as peopleApi } from './detailService';
import type { StatusOption, TicketView } from './model';
import { CustomFieldInputs, missingRequired } from '../../custom-fields/CustomFieldInputs';
import { customFields } from '../../custom-fields/customFieldsService';
import { recordsOf, type FieldDefinition, type FieldValues } from '../../custom-fields/customField';

type Raw = Record<string, unknown>;
const rows = (data: unknown): Raw[] => {
  const d = data as { items?: unknown };
  const list = Array.isArray(data) ? data : d && Array.isArray(d.items) ? d.items : [];
  return (list as unknown[]).filter((x): x is Raw => typeof x === 'object' && x !== null);
};

interface Choice {
  id: string;
  label: string;
}

/** A choice with its own search box whose list reloads on every keystroke. */
function SearchChoice({
  label,
  search,
  placeholder,
  value,
  choices,
  onSearch,
  onChange,
  empty,
}: {
  label: string;
  search: string;
  placeholder: string;
  value: string;
  choices: Choice[];
  onSearch: (t: string) => void;
  onChange: (id: string) => void;
  empty: string;
}) {
  return (
    <fieldset className="text-sm">
      <legend>{label}</legend>
      <Input aria-label={placeholder} placeholder={placeholder} value={search} onChange={(e) => onSearch(e.target.value)} className="mb-1" />
      <select
        aria-label={label}
        className="h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      >
        <option value="">{empty}</option>
        {choices.map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </select>
    </fieldset>
  );
}

const contactChoices = (data: unknown): Choice[] =>
  rows(data).map((c) => ({ id: String(c.id ?? ''), label: codeAndName(c.code, c.display_name || c.name || '') }));

export function EditTicketDialog({
  nick,
  open,
  onOpenChange,
  view,
  statusOptions,
  lockedOpenId,
  onSaving,
  onSaved,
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
  const [values, setValues] = useState<FieldValues>({});
  const [fieldsLoading, setFieldsLoading] = useState(false);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);

  const loadAgents = (t: string) =>
    peopleApi
      .listAssignableAgents(nick, t)
      .then((a) => setAgents(a.success ? agentsOf(a.body.data) : []))
      .catch(() => {});
  const loadCustomers = (t: string) =>
    contactsFamily
      .filter(nick, 1, t.trim(), 1, 10)
      .then((a) => setCustomers(a.success ? contactChoices(a.body.data) : []))
      .catch(() => {});
  const loadContacts = (t: string) =>
    contactsFamily
      .filter(nick, 0, t.trim(), 1, 10)
      .then((a) => setContacts(a.success ? contactChoices(a.body.data) : []))
      .catch(() => {});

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
    Promise.all([customFields.activeDefinitions(nick, 'ticket'), customFields.values(nick, 'ticket', view.id)])
      .then(([d, v]) => {
        setDefs(d);
        setValues(v.success ? v.value : {});
      })
      .catch((e: unknown) => console.error('Error fetching ticket details:', e))
      .finally(() => setFieldsLoading(false));
    // Opening copies the ticket once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const save = async () => {
    if (!title.trim()) return setError('Title is required.');
    const missing = missingRequired(defs, values)[0];
    if (missing) return setError(`${missing.field_label || missing.label || 'A required field'} is required.`);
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
        const v = await customFields.writeValues(nick, 'ticket', view.id, recordsOf(defs, values));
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
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Edit ticket"
      description={`#${view.ticketNumber}`}
      className="max-h-[90vh] max-w-2xl overflow-y-auto"
    >
      <form
        className="mt-3 space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <label className="block text-sm">
          Title
          <Input className="mt-1" placeholder="Ticket title" value={title} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <label className="block text-sm">
          Description
          <textarea
            rows={4}
            className="mt-1 w-full rounded-md border border-slate-300 p-2 dark:bg-slate-900"
            placeholder="Describe the issue…"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        <div className="grid grid-cols-2 gap-3">
          <label className="block text-sm">
            Priority
            <select
              className="mt-1 h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900"
              value={priority}
              onChange={(e) => setPriority(e.target.value)}
            >
              {PRIORITY_OPTIONS.map((p) => (
                <option key={p.value} value={String(p.value)}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
          <label className="block text-sm">
            Status
            <select
              className="mt-1 h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900"
              value={statusId}
              onChange={(e) => setStatusId(e.target.value)}
            >
              {statusOptions.map((s) => (
                <option key={s.id} value={s.id} disabled={s.id === lockedOpenId}>
                  {s.name}
                </option>
              ))}
            </select>
          </label>
        </div>
        <SearchChoice
          label="Assigned to"
          search={agentSearch}
          placeholder="Search agents…"
          value={assigneeId}
          choices={agentChoices}
          empty="Unassigned"
          onSearch={(t) => {
            setAgentSearch(t);
            void loadAgents(t);
          }}
          onChange={setAssigneeId}
        />
        <div className="grid grid-cols-2 gap-3">
          <SearchChoice
            label="Customer"
            search={customerSearch}
            placeholder="Search customers…"
            value={customerId}
            choices={customers}
            empty=""
            onSearch={(t) => {
              setCustomerSearch(t);
              void loadCustomers(t);
            }}
            onChange={setCustomerId}
          />
          <SearchChoice
            label="Contact"
            search={contactSearch}
            placeholder="Search contacts…"
            value={contactId}
            choices={contacts}
            empty=""
            onSearch={(t) => {
              setContactSearch(t);
              void loadContacts(t);
            }}
            onChange={setContactId}
          />
        </div>
        <section aria-label="Fields" className="space-y-2">
          <h3 className="text-sm font-semibold">Fields</h3>
          {fieldsLoading ? (
            <p className="text-sm text-fg-muted">Loading fields…</p>
          ) : (
            <CustomFieldInputs definitions={defs} values={values} variant="ticketEditor" onChange={(id, v) => setValues((s) => ({ ...s, [id]: v }))} />
          )}
        </section>
        {error ? (
          <p role="alert" className="text-sm text-danger-fg">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            {saving ? 'Saving…' : 'Save'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
