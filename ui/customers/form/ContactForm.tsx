import { useCallback, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { Spinner } from '../../kit/Spinner';
import { contacts } from '../contactsService';
import { CustomFieldsSection, useActiveCustomFields } from '../../custom-fields/CustomFieldInputs';
import { customFields, saveCustomFieldValues } from '../../custom-fields/customFieldsService';
import { contactBody, newAddress, newEmail, newPhone, TITLES, type ContactFormState } from './contactForm';
import { AddressRows, boxClass, EmailRows, PhoneRows, ROW_TEXTS, type FormVariant } from './EntryRows';
import { MapPicker } from './MapPicker';
import { useContactForm } from './useContactForm';
import { answerMessage, thrownMessage } from '../../session';

/** What the create form reports of a new record. */
export interface CreatedContact {
  id: string;
  code: string;
  display_name: string;
}

export interface ContactFormProps {
  nick: string;
  variant: FormVariant;
  /** The record edited (edit form). */
  id?: string;
  onCancel: () => void;
  /** Called after a successful save; the create form passes the new record. */
  onSaved: (created?: CreatedContact) => void;
}

function Field({ label, htmlFor, required, children }: { label: string; htmlFor: string; required?: boolean; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm font-medium">
        {label}
        {required ? (
          <span className="ml-0.5 text-danger-fg" aria-hidden="true">
            *
          </span>
        ) : null}
      </label>
      {children}
    </div>
  );
}

/** The contact create and edit forms, built from the shared row pieces. */
export function ContactForm({ nick, variant, id, onCancel, onSaved }: ContactFormProps) {
  const create = variant === 'create';
  const m = useContactForm(nick, variant, id);
  const { form, update, options, countries } = m;
  // The create form asks for its custom fields once labels and countries are in.
  const fields = useActiveCustomFields(nick, 'contact', 0, create && m.lookupsDone);
  const [saving, setSaving] = useState(false);
  const [success, setSuccess] = useState('');
  const [mapFor, setMapFor] = useState<number | null>(null);
  const firstName = useRef<HTMLInputElement>(null);
  const uid = useId();
  const ids = { title: `${uid}-title`, first: `${uid}-first`, last: `${uid}-last`, company: `${uid}-company`, code: `${uid}-code` };
  const set = (patch: Partial<ContactFormState>) => update((f) => ({ ...f, ...patch }));

  const firstOption = (o: { options: { id: string; label: string }[] }) => (o.options[0] ? o.options[0].id || o.options[0].label : '');
  const addPhone = () => update((f) => ({ ...f, phones: [...f.phones, newPhone(options.phone.defaultId, firstOption(options.phone))] }));
  const addEmail = () => update((f) => ({ ...f, emails: [...f.emails, newEmail(options.email.defaultId, firstOption(options.email))] }));
  const captions = countries[0];
  const addAddress = (atTop = false) =>
    update((f) => {
      const row = newAddress(options.address.defaultId, firstOption(options.address), captions);
      return { ...f, addresses: atTop ? [row, ...f.addresses] : [...f.addresses, row] };
    });

  const pickOnMap = useCallback(
    (latitude: string, longitude: string) =>
      update((f) => ({ ...f, addresses: f.addresses.map((a) => (a.key === mapFor ? { ...a, latitude, longitude } : a)) })),
    [mapFor, update],
  );

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    // The form may sit in a dialog over another form: its submit is its own.
    e.stopPropagation();
    if (saving) return;
    m.setError('');
    setSuccess('');
    if (!create && !id) {
      m.setError('Contact ID missing');
      return;
    }
    setSaving(true);
    try {
      const body = contactBody(form, options, variant);
      if (create) {
        const a = await contacts.create(nick, body);
        if (!(a.ok && a.body.success === true)) {
          m.setError(answerMessage(a, `Failed (${a.status})`));
          return;
        }
        const data = (a.body.data ?? {}) as Partial<CreatedContact>;
        if (data.id) {
          const saved = await saveCustomFieldValues((values) => customFields.writeValues(nick, 'contact', data.id!, values), fields.values, 'Contact');
          if (!saved.saved) {
            m.setError(saved.error);
            return;
          }
        }
        setSuccess('Contact created');
        onSaved({ id: String(data.id ?? ''), code: String(data.code ?? ''), display_name: String(data.display_name ?? '') });
      } else {
        const a = await contacts.update(nick, id!, body);
        if (!(a.ok && a.body.success === true)) {
          m.setError(answerMessage(a, `Failed (${a.status})`));
          return;
        }
        setSuccess('Contact updated');
        onSaved();
      }
    } catch (error) {
      m.setError(thrownMessage(error, 'Failed'));
    } finally {
      setSaving(false);
    }
  };

  const texts = ROW_TEXTS[variant];

  return (
    <form onSubmit={(e) => void submit(e)} className="space-y-4" aria-label={create ? 'Create Contact' : 'Edit Contact'}>
      {m.error ? (
        <p
          role="alert"
          className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/50 dark:text-red-300"
        >
          {m.error}
        </p>
      ) : null}
      {success ? (
        <p
          role="status"
          className="rounded-md border border-green-200 bg-green-50 p-3 text-sm text-green-800 dark:border-green-900 dark:bg-green-950/50 dark:text-green-300"
        >
          {success}
        </p>
      ) : null}

      <section aria-label="Basic Information" className="space-y-3 rounded-lg border border-line p-4">
        <h2 className="font-semibold">Basic Information</h2>
        <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
          <Field label="Title" htmlFor={ids.title}>
            <select
              id={ids.title}
              className={boxClass}
              value={form.title}
              onChange={(e) => set({ title: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  firstName.current?.focus();
                }
              }}
            >
              <option value="">Select</option>
              {TITLES.map((t) => (
                <option key={t} value={t}>
                  {t}
                </option>
              ))}
            </select>
          </Field>
          <Field label="First Name" htmlFor={ids.first}>
            <Input id={ids.first} ref={firstName} placeholder="First name" value={form.first_name} onChange={(e) => set({ first_name: e.target.value })} />
          </Field>
          <Field label="Last Name" htmlFor={ids.last}>
            <Input id={ids.last} placeholder="Last name" value={form.last_name} onChange={(e) => set({ last_name: e.target.value })} />
          </Field>
          <Field label="Company Name" htmlFor={ids.company} required>
            <Input id={ids.company} required placeholder="Company name" value={form.company_name} onChange={(e) => set({ company_name: e.target.value })} />
          </Field>
          <Field label="Code" htmlFor={ids.code}>
            {create ? (
              <Input id={ids.code} readOnly value={m.nextCode} className="bg-slate-50 dark:bg-slate-800" />
            ) : (
              <Input id={ids.code} placeholder="CONT-00001" value={form.code} onChange={(e) => set({ code: e.target.value })} />
            )}
          </Field>
        </div>
      </section>

      {create ? null : (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span className="font-medium">Quick add:</span>
          <Button size="sm" onClick={addPhone}>
            📞 Phone
          </Button>
          <Button size="sm" onClick={addEmail}>
            ✉️ Email
          </Button>
          <Button size="sm" onClick={() => addAddress(true)}>
            📍 Address
          </Button>
        </div>
      )}

      <PhoneRows
        variant={variant}
        group={`${uid}-primary-phone`}
        rows={form.phones}
        options={options.phone.options}
        countries={countries}
        onRows={(change) => update((f) => ({ ...f, phones: change(f.phones) }))}
        onAdd={addPhone}
        onFormat={m.formatPhone}
      />
      <EmailRows
        variant={variant}
        group={`${uid}-primary-email`}
        rows={form.emails}
        options={options.email.options}
        onRows={(change) => update((f) => ({ ...f, emails: change(f.emails) }))}
        onAdd={addEmail}
      />
      <AddressRows
        variant={variant}
        rows={form.addresses}
        options={options.address.options}
        countries={countries}
        onRows={(change) => update((f) => ({ ...f, addresses: change(f.addresses) }))}
        onAdd={() => addAddress(false)}
        onMap={setMapFor}
      />

      {create ? (
        <div className="rounded-lg border border-line p-4 empty:hidden">
          <CustomFieldsSection definitions={fields.definitions} values={fields.values} onChange={fields.setValue} />
        </div>
      ) : null}

      <div className="flex justify-end gap-2">
        <Button onClick={onCancel}>Cancel</Button>
        <Button type="submit" variant="primary" disabled={saving}>
          {saving && !create ? <Spinner label="Saving" className="scale-75" /> : null}
          {saving ? 'Saving…' : 'Save Contact'}
        </Button>
      </div>

      <MapPicker open={mapFor !== null} onOpenChange={(open) => !open && setMapFor(null)} title={texts.mapTitle} hint={texts.mapHint} onPick={pickOnMap} />
    </form>
  );
}
