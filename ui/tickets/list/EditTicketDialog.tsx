import { useEffect, useState } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { answerMessage, optionalString, stringOnly } from '../../session';
import { tickets } from '../ticketsService';
import { organizationId } from '../api';
import { codeAndName, PRIORITY_OPTIONS } from '../ticket';
import type { Contact } from '../../customers/contact';
import { contacts } from '../../customers/contactsService';
import { CustomFieldsSection } from '../../custom-fields/CustomFieldInputs';
import { customFields } from '../../custom-fields/customFieldsService';
import { filledRecords, type FieldDefinition, type FieldValues } from '../../custom-fields/customField';

interface Party {
  id: string;
  label: string;
}

function partyOf(c: Contact): Party | null {
  if (c.id === '') return null;
  return { id: c.id, label: codeAndName(c.code, optionalString(c.display_name) ?? stringOnly(c.name)) };
}

async function parties(nick: string, type: 0 | 1, text: string): Promise<Party[]> {
  try {
    const a = await contacts.filter(nick, type, text, 1, 10);
    return a.value.items.map(partyOf).filter((p): p is Party => p !== null);
  } catch {
    return [];
  }
}

interface Form {
  title: string;
  description: string;
  priority: string;
  contactId: string | null;
  customerId: string | null;
}

export interface EditTicketDialogProps {
  nick: string;
  ticketId: string | null;
  onClose: () => void;
  onSaved: () => void;
}

/** "Edit" of the row menu. Nothing opens when the ticket cannot be read. */
export function EditTicketDialog({ nick, ticketId, onClose, onSaved }: EditTicketDialogProps) {
  const [form, setForm] = useState<Form | null>(null);
  const [fields, setFields] = useState<FieldDefinition[]>([]);
  const [values, setValues] = useState<FieldValues>({});
  const [people, setPeople] = useState<Party[]>([]);
  const [orgs, setOrgs] = useState<Party[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  // The ticket itself was saved though its values were refused: the list is stale either way.
  const [updated, setUpdated] = useState(false);

  useEffect(() => {
    if (!ticketId) return;
    let live = true;
    void (async () => {
      const answer = await tickets.get(nick, ticketId).catch(() => null);
      if (!live || !answer || !answer.success) return;
      const t = answer.value;
      // Definitions belong to the workspace and change while the application runs: read them
      // each time, never from another workspace.
      const definitions = await customFields.activeDefinitions(nick, 'ticket').catch((): FieldDefinition[] => []);
      let stored: FieldValues = {};
      try {
        const v = await customFields.values(nick, 'ticket', ticketId);
        if (!v.ok) throw new Error(`HTTP ${v.status}`);
        stored = v.value;
      } catch (error) {
        console.error('[Dialog] Failed to fetch CF values:', error);
      }
      const [p, o] = await Promise.all([parties(nick, 0, ''), parties(nick, 1, '')]);
      if (!live) return;
      const withOwn = (list: Party[], id: string | undefined, label: string) => (id && !list.some((x) => x.id === id) ? [{ id, label }, ...list] : list);
      setPeople(withOwn(p, t.contact_id, t.contact_name || t.contact_id));
      setOrgs(withOwn(o, t.customer_id, t.customer_name ? codeAndName(t.code, t.customer_name) : t.customer_id));
      setFields(definitions);
      setValues(stored);
      setForm({
        title: t.title,
        description: t.description,
        priority: String(t.priority ?? 0),
        contactId: t.contact_id || null,
        customerId: t.customer_id || null,
      });
    })();
    return () => {
      live = false;
      setForm(null);
      setError('');
      setUpdated(false);
    };
  }, [nick, ticketId]);

  const close = () => {
    onClose();
    if (updated) onSaved();
  };

  const save = async () => {
    if (!form || !ticketId) return;
    setBusy(true);
    setError('');
    try {
      const body: Record<string, unknown> = {
        title: form.title,
        description: form.description,
        priority: Number.parseInt(form.priority, 10) || 0,
        organization_id: organizationId(nick),
        contact_id: form.contactId || null,
        customer_id: form.customerId || null,
      };
      const answer = await tickets.update(nick, ticketId, body);
      if (!answer.success) {
        console.error('[Dialog] handleUpdate failed:', answer);
        setError(answerMessage(answer, `The ticket was not updated (HTTP ${answer.status}).`));
        return;
      }
      setUpdated(true);
      const filled = filledRecords(values);
      if (filled.length) {
        try {
          const w = await customFields.writeValues(nick, 'ticket', ticketId, filled);
          if (!w.success) {
            console.error('[Dialog] Failed to save CF values:', w);
            setError(`The ticket was updated, but the custom fields were not saved: ${answerMessage(w, `HTTP ${w.status}`)}`);
            return;
          }
        } catch (e) {
          console.error('[Dialog] Failed to save CF values:', e);
          setError(`The ticket was updated, but the custom fields were not saved: ${e instanceof Error ? e.message : String(e)}`);
          return;
        }
      }
      onClose();
      onSaved();
    } catch (e) {
      console.error('[Dialog] handleUpdate failed:', e);
      setError(`The ticket was not updated: ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setBusy(false);
    }
  };

  const set = (p: Partial<Form>) => setForm((f) => (f ? { ...f, ...p } : f));
  return (
    <Dialog
      open={form !== null}
      onOpenChange={(o) => (o ? null : close())}
      title="Edit Ticket"
      description="Update the ticket details below."
      className="max-w-xl"
    >
      {form ? (
        <form
          className="mt-4 max-h-[70vh] space-y-3 overflow-y-auto text-sm"
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <label className="block">
            <span className="mb-1 block font-medium">Title</span>
            <Input value={form.title} onChange={(e) => set({ title: e.target.value })} />
          </label>
          <label className="block">
            <span className="mb-1 block font-medium">Description</span>
            <textarea
              className="min-h-20 w-full rounded-md border border-line-strong p-2 dark:bg-slate-900"
              value={form.description}
              onChange={(e) => set({ description: e.target.value })}
            />
          </label>
          <label className="block">
            <span className="mb-1 block font-medium">Priority</span>
            <select
              className="h-10 w-full rounded-md border border-line-strong px-2 dark:bg-slate-900"
              value={form.priority}
              onChange={(e) => set({ priority: e.target.value })}
            >
              {PRIORITY_OPTIONS.map((p) => (
                <option key={p.value} value={String(p.value)}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
          <PartyChoice
            label="Organization"
            search="Search organization..."
            options={orgs}
            value={form.customerId}
            onChange={(v) => set({ customerId: v })}
            onSearch={async (t) => setOrgs(await parties(nick, 1, t))}
          />
          <PartyChoice
            label="Contact"
            search="Search contact..."
            options={people}
            value={form.contactId}
            onChange={(v) => set({ contactId: v })}
            onSearch={async (t) => setPeople(await parties(nick, 0, t))}
          />
          <CustomFieldsSection definitions={fields} values={values} variant="ticketRowEditor" onChange={(id, v) => setValues((s) => ({ ...s, [id]: v }))} />
          {error ? (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          ) : null}
          <div className="flex justify-end gap-2 pt-2">
            <Button onClick={close}>Cancel</Button>
            <Button variant="primary" type="submit" disabled={busy}>
              Update Ticket
            </Button>
          </div>
        </form>
      ) : null}
    </Dialog>
  );
}

function PartyChoice(p: {
  label: string;
  search: string;
  options: Party[];
  value: string | null;
  onChange: (v: string | null) => void;
  onSearch: (text: string) => void;
}) {
  const [text, setText] = useState('');
  return (
    <div>
      <span className="mb-1 block font-medium" id={`party-${p.label}`}>
        {p.label}
      </span>
      <div className="flex gap-2">
        <Input
          aria-label={p.search.replace('...', '')}
          placeholder={p.search}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            p.onSearch(e.target.value);
          }}
        />
        <select
          aria-labelledby={`party-${p.label}`}
          className="h-10 w-full rounded-md border border-line-strong px-2 dark:bg-slate-900"
          value={p.value ?? ''}
          onFocus={() => p.onSearch(text)}
          onChange={(e) => p.onChange(e.target.value || null)}
        >
          <option value="">—</option>
          {p.options.map((o) => (
            <option key={o.id} value={o.id}>
              {o.label}
            </option>
          ))}
        </select>
      </div>
    </div>
  );
}
