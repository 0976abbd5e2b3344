import { useState, type FormEvent } from 'react';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Badge } from '../kit/Badge';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { askConfirm } from '../shell/confirm';
import { CONTACT_TYPES, initials, pickerLabel, type Association, type Contact } from './contact';
import { contacts } from './contactsService';
import { RecordPicker } from '../kit/RecordPicker';
import { answerMessage, organizationOf } from '../session';

interface TabProps {
  nick: string;
  contactId: string;
  /** Seen from a customer organization: people are offered, and the workspace is named in the body. */
  fromOrganization?: boolean;
  associations: Association[];
  onChanged: () => void;
}

/** The Associated Contacts tab: the list, and the dialog that adds or renames an association. */
export function AssociationsTab({ nick, contactId, fromOrganization = false, associations, onChanged }: TabProps) {
  const [dialog, setDialog] = useState<{ open: boolean; editing: Association | null }>({ open: false, editing: null });

  const remove = async (a: Association) => {
    const go = await askConfirm('Are you sure you want to delete this association?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const answer = await contacts.removeAssociation(nick, a.id);
      if (answer.success) onChanged();
    } catch (error) {
      console.error('Failed to delete the association', error);
    }
  };

  return (
    <section aria-labelledby="associated-heading" className="space-y-3">
      <div className="flex items-center justify-between">
        <h2 id="associated-heading" className="text-lg font-semibold">
          Associated Contacts
        </h2>
        <Button variant="primary" size="sm" onClick={() => setDialog({ open: true, editing: null })}>
          <Plus aria-hidden="true" size={14} />
          Add New
        </Button>
      </div>
      {associations.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line-strong p-6 text-center text-sm text-fg-muted">No associated contacts found.</p>
      ) : (
        <ul className="space-y-2" aria-label="Associated contacts">
          {associations.map((a) => {
            const name = a.contact.display_name || '-';
            return (
              <li key={a.id} className="flex flex-wrap items-center gap-3 rounded-lg border border-line p-3">
                <span
                  aria-hidden="true"
                  className="inline-flex size-9 shrink-0 items-center justify-center rounded-full bg-surface-muted text-xs font-semibold"
                >
                  {initials(a.contact.display_name)}
                </span>
                <div className="min-w-0 flex-1 text-sm">
                  <p className="font-medium">{name}</p>
                  {a.contact.company_name ? <p className="text-fg-muted">{a.contact.company_name}</p> : null}
                  {a.contact.email ? <p className="text-fg-muted">{a.contact.email}</p> : null}
                  {a.contact.phone_number ? <p className="text-fg-muted">{a.contact.phone_number}</p> : null}
                </div>
                {a.related_name ? <Badge tone="accent">{a.related_name}</Badge> : null}
                <span className="flex gap-1">
                  <Button size="sm" variant="ghost" aria-label={`Edit ${name}`} onClick={() => setDialog({ open: true, editing: a })}>
                    <Pencil aria-hidden="true" size={14} />
                    Edit
                  </Button>
                  <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${name}`} onClick={() => void remove(a)}>
                    <Trash2 aria-hidden="true" size={14} />
                    Delete
                  </Button>
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {dialog.open ? (
        <AssociationDialog
          fromOrganization={fromOrganization}
          nick={nick}
          contactId={contactId}
          editing={dialog.editing}
          onClose={() => setDialog({ open: false, editing: null })}
          onSaved={() => {
            setDialog({ open: false, editing: null });
            onChanged();
          }}
        />
      ) : null}
    </section>
  );
}

interface DialogProps {
  nick: string;
  fromOrganization: boolean;
  contactId: string;
  editing: Association | null;
  onClose: () => void;
  onSaved: () => void;
}

function AssociationDialog({ nick, fromOrganization, contactId, editing, onClose, onSaved }: DialogProps) {
  const [chosen, setChosen] = useState<Contact | null>(null);
  const [related, setRelated] = useState(editing?.related_name ?? '');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  // Page 1, ten entries: customers for a person (the viewed record left out), people for an organization.
  const load = async (text: string, signal: AbortSignal) => {
    const type = fromOrganization ? CONTACT_TYPES.contact : CONTACT_TYPES.customer;
    const answer = text.trim() === '' ? await contacts.filter(nick, type, text, 1, 10, { signal }) : await contacts.search(nick, type, text, 1, 10, { signal });
    return answer.success ? answer.value.items : [];
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    if (!editing && !chosen) return;
    setSaving(true);
    setError('');
    try {
      const answer = editing
        ? await contacts.updateAssociation(nick, editing.id, related)
        : await contacts.addAssociation(nick, {
            contact_id: contactId,
            associated_id: chosen!.id,
            related_name: related,
            ...(fromOrganization ? { organization_id: String(organizationOf(nick).id) } : {}),
          });
      if (answer.success) onSaved();
      else setError(answerMessage(answer, 'Failed to save the association'));
    } catch {
      setError('Failed to save the association');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title={editing ? 'Edit Associated Contact' : 'Add Associated Contact'}>
      <form className="mt-4 space-y-3" onSubmit={(e) => void save(e)}>
        {editing ? null : (
          <div className="text-sm font-medium">
            <span>Contact</span>
            <div className="mt-1">
              <RecordPicker
                labelOf={pickerLabel}
                label="Contact"
                placeholder="Select contact"
                searchPlaceholder="Search contact…"
                value={chosen}
                onChange={setChosen}
                load={load}
                excludeId={fromOrganization ? undefined : contactId}
              />
            </div>
          </div>
        )}
        <label className="block text-sm font-medium">
          Relationship
          <Input className="mt-1" placeholder="e.g. Manager, Spouse, Colleague" value={related} onChange={(e) => setRelated(e.target.value)} />
        </label>
        {error ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2 pt-2">
          <Button onClick={onClose}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            {editing ? 'Update' : 'Save'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
