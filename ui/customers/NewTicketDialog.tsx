import { useState, type FormEvent } from 'react';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { CONTACT_TYPES, pickerLabel, type Contact } from './contact';
import { contacts } from './contactsService';
import { RecordPicker } from '../kit/RecordPicker';
import { answerMessage, type TenantAnswer } from '../session';
import type { StatusChoice } from './contactTickets';

/** The workspace status named "open" in any letter case, or none. */
export function defaultOpenStatus(statuses: StatusChoice[]): StatusChoice | undefined {
  return statuses.find((s) => s.name.trim().toLowerCase() === 'open');
}

interface Props {
  nick: string;
  contactId: string;
  /** The viewed record is a customer organization: the picker chooses one of its people. */
  fromOrganization?: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  statuses: StatusChoice[];
  customers: Contact[];
  /** Sends the new ticket for the viewed record. */
  create: (body: Record<string, unknown>) => Promise<TenantAnswer>;
  onCreated: () => void;
}

const fieldClass = 'mt-1 h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm disabled:opacity-60';

/** "Create New Ticket" for the contact being viewed. */
export function NewTicketDialog({ nick, contactId, fromOrganization = false, open, onOpenChange, statuses, customers, create, onCreated }: Props) {
  const [number, setNumber] = useState('');
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [priority, setPriority] = useState('');
  const [customer, setCustomer] = useState<Contact | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const status = defaultOpenStatus(statuses);

  const reset = () => {
    setNumber('');
    setTitle('');
    setDescription('');
    setPriority('');
    setCustomer(null);
    setError('');
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setError('');
    const body: Record<string, unknown> = {
      title,
      description,
      priority: priority === '' ? 0 : Number(priority),
      ticket_status_id: status?.id,
      ticket_number: number,
    };
    if (fromOrganization) {
      body.customer_id = contactId;
      if (customer) body.contact_id = customer.id;
    } else if (customer) body.customer_id = customer.id;
    try {
      const answer = await create(body);
      if (answer.success) {
        reset();
        onOpenChange(false);
        onCreated();
      } else {
        setError(answerMessage(answer, 'Failed to create the ticket'));
      }
    } catch {
      setError('Failed to create the ticket');
    } finally {
      setSaving(false);
    }
  };

  const loadCustomers = async (text: string, signal: AbortSignal) => {
    const type = fromOrganization ? CONTACT_TYPES.contact : CONTACT_TYPES.customer;
    const answer =
      fromOrganization && text.trim() !== ''
        ? await contacts.search(nick, type, text, 1, 10, { signal })
        : await contacts.filter(nick, type, text, 1, 10, { signal });
    return answer.success ? answer.value.items : [];
  };
  const picker = fromOrganization
    ? { label: 'Contact', placeholder: 'Select contact', search: 'Search contact…' }
    : { label: 'Organization', placeholder: 'Select organization', search: 'Search organization…' };

  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Create New Ticket" className="max-w-lg">
      <form className="mt-4 space-y-3" onSubmit={(e) => void save(e)}>
        <label className="block text-sm font-medium">
          Ticket Number
          <Input className="mt-1" placeholder="TKT-001" value={number} onChange={(e) => setNumber(e.target.value)} />
        </label>
        <label className="block text-sm font-medium">
          Title
          <Input className="mt-1" placeholder="Brief summary of the issue" value={title} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <label className="block text-sm font-medium">
          Description
          <textarea
            className="mt-1 min-h-24 w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm"
            placeholder="Describe the issue in detail…"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        <div className="grid gap-3 sm:grid-cols-2">
          <label className="block text-sm font-medium">
            Priority
            <select className={fieldClass} value={priority} onChange={(e) => setPriority(e.target.value)}>
              <option value="" disabled>
                Select priority
              </option>
              <option value="0">Low</option>
              <option value="1">Medium</option>
              <option value="2">High</option>
              <option value="3">Urgent</option>
            </select>
          </label>
          <label className="block text-sm font-medium">
            Status
            <select className={fieldClass} disabled value={status?.id ?? ''}>
              {status ? <option value={status.id}>{status.name}</option> : <option value="">Select status</option>}
            </select>
          </label>
        </div>
        <div className="text-sm font-medium">
          <span>{picker.label}</span>
          <div className="mt-1">
            <RecordPicker
              labelOf={pickerLabel}
              label={picker.label}
              placeholder={picker.placeholder}
              searchPlaceholder={picker.search}
              value={customer}
              onChange={setCustomer}
              initial={fromOrganization ? undefined : customers}
              load={loadCustomers}
            />
          </div>
        </div>
        {error ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2 pt-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            Save Ticket
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
