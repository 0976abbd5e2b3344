import { useId, useState, type FormEvent, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { answerMessage, organizationOf, thrownMessage } from '../../session';
import { PermissionGate } from '../../shell/PermissionGate';
import { showToast } from '../../shell/notifications/centre';
import { CustomFieldsSection, useActiveCustomFields } from '../../custom-fields/CustomFieldInputs';
import { customFields, saveCustomFieldValues } from '../../custom-fields/customFieldsService';
import { contacts } from '../contactsService';
import { newAddress, newEmail, newPhone } from '../form/contactForm';
import { AddressRows, EmailRows, PhoneRows, type FormVariant } from '../form/EntryRows';
import { useContactForm } from '../form/useContactForm';
import { LogoUploader } from '../logo/LogoUploader';
import { organizationBody } from './organization';

function Page({ heading, line, back, children }: { heading: string; line: string; back: string; children: ReactNode }) {
  const navigate = useNavigate();
  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{heading}</h1>
          <p className="text-sm text-slate-600 dark:text-slate-300">{line}</p>
        </div>
        <Button onClick={() => navigate(-1)}>
          {back === 'Back' ? <ArrowLeft aria-hidden="true" size={16} /> : null}
          {back}
        </Button>
      </div>
      {children}
    </div>
  );
}

/** "/{nick}/organizations/new". */
export function OrganizationCreateScreen() {
  const nick = useParams().organization_nickname ?? '';
  return (
    <PermissionGate page="organizations">
      <Page heading="Create Organization" line="Fill in the details to add a new organization." back="Back">
        <OrganizationForm nick={nick} variant="create" />
      </Page>
    </PermissionGate>
  );
}

/** "/{nick}/organizations/{id}". */
export function OrganizationEditScreen() {
  const params = useParams();
  return (
    <PermissionGate page="organizations">
      <Page heading="Edit Organization" line="Update organization details below" back="← Back">
        <OrganizationForm key={params.id} nick={params.organization_nickname ?? ''} variant="edit" id={params.id} />
      </Page>
    </PermissionGate>
  );
}

const failed = (a: { status: number; body: unknown }, fallback: string) => new Error(answerMessage(a as Parameters<typeof answerMessage>[0], fallback));

function OrganizationForm({ nick, variant, id }: { nick: string; variant: FormVariant; id?: string }) {
  const create = variant === 'create';
  const navigate = useNavigate();
  const m = useContactForm(nick, variant, id, 1);
  const { form, update, options, countries } = m;
  const fields = useActiveCustomFields(nick, 'organization', 0, create && m.lookupsDone);
  const [logoFile, setLogoFile] = useState<File | null>(null);
  const [saving, setSaving] = useState(false);
  const uid = useId();
  const loading = !create && !m.lookupsDone;

  const firstOption = (o: { options: { id: string; label: string }[] }) => (o.options[0] ? o.options[0].id || o.options[0].label : '');
  const addPhone = (atTop = false) =>
    update((f) => {
      const row = newPhone(options.phone.defaultId, firstOption(options.phone));
      return { ...f, phones: atTop ? [row, ...f.phones] : [...f.phones, row] };
    });
  const addEmail = () => update((f) => ({ ...f, emails: [...f.emails, newEmail(options.email.defaultId, firstOption(options.email))] }));
  const addAddress = (atTop = false) =>
    update((f) => {
      const row = newAddress(options.address.defaultId, firstOption(options.address), countries[0]);
      return { ...f, addresses: atTop ? [row, ...f.addresses] : [...f.addresses, row] };
    });

  const uploadLogo = async (recordId: string, file: File) => {
    const a = await contacts.uploadLogo(nick, recordId, file);
    if (!a.ok || a.body.success === false) throw failed(a, `Upload failed (${a.status})`);
    return typeof a.body.data?.logo_url === 'string' ? a.body.data.logo_url : '';
  };
  const removeLogo = async () => {
    const a = await contacts.removeLogo(nick, id!);
    if (!a.ok || a.body.success === false) throw failed(a, `Remove failed (${a.status})`);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (saving) return;
    m.setError('');
    if (!create && !id) return m.setError('Contact ID missing');
    setSaving(true);
    try {
      const body = organizationBody(form, variant, create ? m.nextCode : form.code, String(organizationOf(nick).id));
      if (!create) {
        const a = await contacts.update(nick, id!, body);
        if (!(a.ok && a.body.success === true)) return m.setError(answerMessage(a, `Failed (${a.status})`));
        showToast('Organization updated', 'success');
        return void navigate(`/${nick}/organizations`);
      }
      const a = await contacts.create(nick, body);
      if (!(a.ok && a.body.success === true)) return m.setError(answerMessage(a, `Failed (${a.status})`));
      const newId = String((a.body.data as { id?: unknown } | undefined)?.id ?? '');
      // From here the record exists: a later failure keeps the user on the form with its reason.
      const saved = await saveCustomFieldValues((values) => customFields.writeValues(nick, 'organization', newId, values), fields.values, 'Organization');
      if (!saved.saved) return m.setError(saved.error);
      if (logoFile) {
        try {
          await uploadLogo(newId, logoFile);
        } catch (err) {
          return m.setError(`Organization created, but the logo was not saved: ${thrownMessage(err, 'Upload failed')}`);
        }
      }
      showToast('Organization created', 'success');
      navigate(`/${nick}/organizations`);
    } catch (err) {
      m.setError(thrownMessage(err, 'Failed'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form onSubmit={(e) => void submit(e)} className="space-y-4" aria-label={create ? 'Create Organization' : 'Edit Organization'}>
      {m.error ? (
        <p
          role="alert"
          className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/50 dark:text-red-300"
        >
          {m.error}
        </p>
      ) : null}
      <section aria-label="Basic Information" className="space-y-3 rounded-lg border border-slate-200 p-4 dark:border-slate-700">
        <h2 className="font-semibold">Basic Information</h2>
        {create ? (
          <LogoUploader logoUrl="" onPending={setLogoFile} disabled={saving} />
        ) : (
          <LogoUploader logoUrl={form.logo_url ?? ''} upload={(file) => uploadLogo(id!, file)} remove={removeLogo} disabled={loading || saving} />
        )}
        <div className="grid gap-3 sm:grid-cols-2">
          <div className="space-y-1">
            <label htmlFor={`${uid}-name`} className="block text-sm font-medium">
              Name
            </label>
            <Input
              id={`${uid}-name`}
              placeholder="Enter organization name"
              value={form.company_name}
              onChange={(e) => update((f) => ({ ...f, company_name: e.target.value }))}
            />
          </div>
          <div className="space-y-1">
            <label htmlFor={`${uid}-code`} className="block text-sm font-medium">
              Code
            </label>
            {create ? (
              <Input id={`${uid}-code`} readOnly value={m.nextCode} className="bg-slate-50 dark:bg-slate-800" />
            ) : (
              <Input id={`${uid}-code`} placeholder="CUST-00001" value={form.code} onChange={(e) => update((f) => ({ ...f, code: e.target.value }))} />
            )}
          </div>
        </div>
      </section>

      {create ? null : (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span className="font-medium">Quick add:</span>
          <Button size="sm" onClick={() => addPhone(true)}>
            📞 Phone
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
        onAdd={() => addPhone(false)}
        onFormat={m.formatPhone}
      />
      {create ? (
        <EmailRows
          variant={variant}
          group={`${uid}-primary-email`}
          rows={form.emails}
          options={options.email.options}
          onRows={(change) => update((f) => ({ ...f, emails: change(f.emails) }))}
          onAdd={addEmail}
        />
      ) : null}
      <AddressRows
        variant={variant}
        rows={form.addresses}
        options={options.address.options}
        countries={countries}
        onRows={(change) => update((f) => ({ ...f, addresses: change(f.addresses) }))}
        onAdd={() => addAddress(false)}
      />
      {create ? (
        <div className="rounded-lg border border-slate-200 p-4 empty:hidden dark:border-slate-700">
          <CustomFieldsSection definitions={fields.definitions} values={fields.values} onChange={fields.setValue} />
        </div>
      ) : null}
      <div className="flex justify-end gap-2">
        <Button onClick={() => navigate(-1)}>Cancel</Button>
        <Button type="submit" variant="primary" disabled={saving || loading}>
          {saving ? 'Saving…' : 'Save Organization'}
        </Button>
      </div>
    </form>
  );
}
