import { useEffect, useId, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import Paperclip from 'lucide-react/icons/paperclip';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { showToast } from '../../shell/notifications/centre';
import { RecordPicker } from '../../kit/RecordPicker';
import { normalizeContact, pickerLabel, type Contact } from '../../customers/contact';
import { contacts } from '../../customers/contactsService';
import { NewContactButton } from '../../customers/form/NewContactButton';
import { CustomFieldsSection, useActiveCustomFields } from '../../custom-fields/CustomFieldInputs';
import { ticketStatuses } from '../statuses/ticketStatusService';
import { tickets } from '../ticketsService';
import { AssigneePicker } from './AssigneePicker';
import { PRIORITIES, fileSize, nextNumberOf, openStatusOf, rowsOf, type CreateForm, type Person } from './form';
import { ParticipantsDialog, type Kind } from './ParticipantsDialog';
import { saveTicket } from './save';

// Long enough to read a sentence naming what failed after the page has changed.
const PROBLEM_TOAST_MS = 12_000;
const ACCEPT = 'image/*,video/*,audio/*,.pdf,.doc,.docx,.zip,.rar,.7z';

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  // No page gate: the server decides who may create, and its refusal is shown on the form.
  return <CreateTicket key={nick} nick={nick} />;
}

/** The first page of contact persons (0) or customer organizations (1): search for a text, filter when blank. */
async function loadContacts(nick: string, type: 0 | 1, text: string, signal?: AbortSignal): Promise<Contact[]> {
  const a = text.trim() ? await contacts.search(nick, type, text, 1, 10, { signal }) : await contacts.filter(nick, type, '', 1, 10, { signal });
  return a.success ? rowsOf(a.body.data).map(normalizeContact) : [];
}

function Field({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm font-medium">
        {label}
      </label>
      {children}
    </div>
  );
}

function CreateTicket({ nick }: { nick: string }) {
  const navigate = useNavigate();
  const ids = { number: useId(), title: useId(), description: useId(), priority: useId(), status: useId() };
  const listPath = `/${encodeURIComponent(nick)}/tickets`;

  const [nextNumber, setNextNumber] = useState('');
  const [status, setStatus] = useState<{ id: string; name: string } | null>(null);
  const [firstContacts, setFirstContacts] = useState<Contact[]>([]);
  const [firstCustomers, setFirstCustomers] = useState<Contact[]>([]);
  const [form, setForm] = useState<Omit<CreateForm, 'statusId' | 'customerId' | 'contactId'>>({ title: '', description: '', priority: '' });
  const [customer, setCustomer] = useState<Contact | null>(null);
  const [contact, setContact] = useState<Contact | null>(null);
  const [files, setFiles] = useState<File[]>([]);
  const [dragging, setDragging] = useState(false);
  const [chosen, setChosen] = useState<Record<Kind, Person[]>>({ agent: [], requester: [] });
  const [picking, setPicking] = useState(false);
  const [assignee, setAssignee] = useState<Person | null>(null);
  const fields = useActiveCustomFields(nick, 'ticket');
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const running = useRef(false);
  // Set once the ticket exists: saving again must not make a second one.
  const createdId = useRef<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const controller = new AbortController();
    const signal = controller.signal;
    const logged = (what: string) => (e: unknown) => {
      if (!signal.aborted) console.error(what, e);
    };
    tickets
      .getNextTicket(nick, { signal })
      .then((a) => a.success && !signal.aborted && setNextNumber(nextNumberOf(a.body.data)))
      .catch(logged('Failed to load the next ticket number'));
    ticketStatuses
      .list(nick, 1, 50, { signal })
      .then((a) => a.success && !signal.aborted && setStatus(openStatusOf(a.body.data)))
      .catch(logged('Failed to load ticket statuses'));
    loadContacts(nick, 0, '', signal)
      .then((r) => !signal.aborted && setFirstContacts(r))
      .catch(logged('Failed to load contacts'));
    loadContacts(nick, 1, '', signal)
      .then((r) => !signal.aborted && setFirstCustomers(r))
      .catch(logged('Failed to load organizations'));
    return () => controller.abort();
  }, [nick]);

  // The browser's file list is live: the picker's empties when its value is cleared and a drop's
  // once the event is over, so the files are copied out before either happens.
  const addFiles = (list: FileList | null) => {
    const picked = list ? Array.from(list) : [];
    if (picked.length > 0) setFiles((f) => [...f, ...picked]);
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    addFiles(e.dataTransfer.files);
  };
  const toggle = (kind: Kind, p: Person) =>
    setChosen((c) => ({ ...c, [kind]: c[kind].some((x) => x.key === p.key) ? c[kind].filter((x) => x.key !== p.key) : [...c[kind], p] }));

  const open = (id: string) => void navigate(`${listPath}/${encodeURIComponent(id)}`);
  const save = async () => {
    if (running.current) return;
    if (createdId.current) {
      open(createdId.current);
      return;
    }
    running.current = true;
    setSaving(true);
    setError('');
    try {
      const outcome = await saveTicket(
        nick,
        {
          form: { ...form, statusId: status?.id ?? '', customerId: customer?.id ?? '', contactId: contact?.id ?? '' },
          files,
          agents: chosen.agent,
          requesters: chosen.requester,
          assignee,
          values: fields.values,
        },
        { onProgress: (f) => setProgress(Math.round(f * 100)) },
      );
      if (outcome.kind === 'created') {
        createdId.current = outcome.id;
        // The agent lands on the ticket either way, told what it is still missing.
        for (const problem of outcome.problems) showToast(problem, 'error', PROBLEM_TOAST_MS);
        open(outcome.id);
      } else {
        // A refusal is shown too, so the agent knows why nothing happened.
        setError(outcome.message);
      }
    } catch (e) {
      console.error('Save error:', e);
    } finally {
      running.current = false;
      setSaving(false);
      setProgress(null);
    }
  };

  const people = [...chosen.agent, ...chosen.requester];

  return (
    <div className="mx-auto max-w-3xl space-y-5 p-4">
      <header className="flex items-center justify-between">
        <h1 className="text-xl font-semibold">Create Ticket</h1>
        <Button variant="ghost" size="icon" aria-label="Close" onClick={() => void navigate(listPath)}>
          <X size={18} />
        </Button>
      </header>

      <Field label="Ticket Number" htmlFor={ids.number}>
        <Input id={ids.number} value={nextNumber} readOnly />
      </Field>
      <Field label="Title/Subject" htmlFor={ids.title}>
        <Input id={ids.title} placeholder="Enter ticket title" value={form.title} onChange={(e) => setForm((f) => ({ ...f, title: e.target.value }))} />
      </Field>
      <Field label="Description" htmlFor={ids.description}>
        <textarea
          id={ids.description}
          rows={5}
          placeholder="Describe the issue in detail..."
          value={form.description}
          onChange={(e) => setForm((f) => ({ ...f, description: e.target.value }))}
          className="w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus"
        />
      </Field>

      <section aria-label="Attachments" className="space-y-2">
        <div className="flex items-center justify-between">
          <h2 className="text-sm font-medium">Attachments</h2>
          <Button size="sm" onClick={() => picker.current?.click()}>
            <Paperclip size={14} aria-hidden="true" /> Attach
          </Button>
        </div>
        <input
          ref={picker}
          type="file"
          multiple
          accept={ACCEPT}
          className="hidden"
          data-testid="attachment-input"
          onChange={(e) => {
            addFiles(e.target.files);
            e.target.value = '';
          }}
        />
        <div
          role="button"
          tabIndex={0}
          aria-label="Attach files"
          onClick={() => picker.current?.click()}
          onKeyDown={(e) => {
            if (e.key === 'Enter' || e.key === ' ') {
              e.preventDefault();
              picker.current?.click();
            }
          }}
          onDragOver={(e) => {
            e.preventDefault();
            setDragging(true);
          }}
          onDragLeave={() => setDragging(false)}
          onDrop={onDrop}
          className={cx(
            'cursor-pointer rounded-md border-2 border-dashed p-4 text-center text-sm text-fg-muted focus:outline-none focus:ring-2 focus:ring-violet-300',
            dragging ? 'border-violet-500 bg-accent-soft' : 'border-line-strong',
          )}
        >
          {dragging ? 'Drop files to attach' : 'Drag & drop files here, or click Attach.'}
        </div>
        {files.length > 0 ? (
          <ul className="space-y-1">
            {files.map((f, i) => (
              <li key={`${i}-${f.name}`} className="flex items-center gap-2 text-sm">
                <span className="min-w-0 flex-1 truncate">{f.name}</span>
                <span className="text-xs text-fg-muted">{fileSize(f.size)}</span>
                <Button variant="ghost" size="icon" aria-label={`Remove ${f.name}`} onClick={() => setFiles((l) => l.filter((_, j) => j !== i))}>
                  <X size={14} />
                </Button>
              </li>
            ))}
          </ul>
        ) : null}
      </section>

      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Priority" htmlFor={ids.priority}>
          <select
            id={ids.priority}
            value={form.priority}
            onChange={(e) => setForm((f) => ({ ...f, priority: e.target.value }))}
            className="h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm"
          >
            <option value="" disabled>
              Select priority
            </option>
            {PRIORITIES.map((p, i) => (
              <option key={p} value={String(i)}>
                {p}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Status" htmlFor={ids.status}>
          <Input id={ids.status} value={status ? status.name : 'Select status'} readOnly disabled />
        </Field>
        <div className="space-y-1">
          <span className="block text-sm font-medium">Organization</span>
          <RecordPicker
            labelOf={pickerLabel}
            label="Organization"
            placeholder="Select organization"
            searchPlaceholder="Search organization..."
            value={customer}
            onChange={setCustomer}
            initial={firstCustomers}
            load={(text, signal) => loadContacts(nick, 1, text, signal)}
          />
        </div>
        <div className="space-y-1">
          <span className="block text-sm font-medium">Contact</span>
          <div className="flex gap-2">
            <div className="min-w-0 flex-1">
              <RecordPicker
                labelOf={pickerLabel}
                label="Contact"
                placeholder="Select contact"
                searchPlaceholder="Search contact..."
                value={contact}
                onChange={setContact}
                initial={firstContacts}
                load={(text, signal) => loadContacts(nick, 0, text, signal)}
              />
            </div>
            <NewContactButton
              nick={nick}
              onCreated={(made) => {
                // The new contact goes first in the list and is chosen.
                const c = normalizeContact({ ...made, name: made.display_name });
                setFirstContacts((list) => [c, ...list.filter((x) => x.id !== c.id)]);
                setContact(c);
              }}
            />
          </div>
        </div>
      </div>

      <section aria-label="Participants" className="space-y-2">
        <div className="flex items-center justify-between">
          <h2 className="text-sm font-medium">Participants</h2>
          <Button size="sm" onClick={() => setPicking(true)}>
            Add
          </Button>
        </div>
        {people.length === 0 ? (
          <p className="text-sm text-fg-muted">No participants selected</p>
        ) : (
          <ul className="flex flex-wrap gap-2">
            {people.map((p, i) => (
              <li key={`${i}-${p.key}`} className="rounded-full bg-surface-muted px-3 py-1 text-xs">
                {p.name}
              </li>
            ))}
          </ul>
        )}
      </section>
      <ParticipantsDialog nick={nick} open={picking} onOpenChange={setPicking} chosen={chosen} onToggle={toggle} />

      <div className="space-y-2">
        <span className="block text-sm font-medium">Assigned Agent</span>
        <AssigneePicker nick={nick} value={assignee} onChange={setAssignee} />
        {assignee ? (
          <div className="flex items-center gap-2 rounded-md border border-line p-2 text-sm">
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{assignee.name}</span>
              {assignee.email ? <span className="block truncate text-xs text-fg-muted">{assignee.email}</span> : null}
            </span>
            <Button variant="ghost" size="icon" aria-label="Clear assigned agent" onClick={() => setAssignee(null)}>
              <X size={14} />
            </Button>
          </div>
        ) : null}
      </div>

      <CustomFieldsSection definitions={fields.definitions} values={fields.values} onChange={fields.setValue} variant="ticketCreate" />

      <footer className="space-y-3 border-t border-line pt-4">
        {error ? (
          <p role="alert" className="text-sm text-danger-fg">
            {error}
          </p>
        ) : null}
        {progress !== null && files.length > 0 ? (
          <div role="status" className="space-y-1 text-sm">
            <span>Uploading {progress}%</span>
            <div className="h-1.5 rounded bg-line">
              <div className="h-1.5 rounded bg-violet-500" style={{ width: `${progress}%` }} />
            </div>
          </div>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button disabled={saving} onClick={() => void navigate(listPath)}>
            Cancel
          </Button>
          <Button variant="primary" disabled={saving} onClick={() => void save()}>
            {saving ? 'Saving...' : 'Save Ticket'}
          </Button>
        </div>
      </footer>
    </div>
  );
}
