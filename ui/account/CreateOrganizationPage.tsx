import { useEffect, useId, useState, type FormEvent, type ReactNode } from 'react';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import { authFetch, getUser, saveOrganization, signOut } from '../session';
import { readOrganizationDirectory } from '../shell/organizations';
import { navigateTo } from '../shell/navigation';
import {
  EMPTY_FORM,
  creationBody,
  defaultAddressType,
  errorsText,
  loadAddressCountries,
  loadAddressTypes,
  regionLabel,
  validateOrganizationForm,
  type AddressCountry,
  type AddressType,
  type FormErrors,
  type FormField,
  type OrganizationForm,
} from './organizationForm';

const selectClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

function Field({ id, label, error, children }: { id: string; label: string; error?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      {children}
      {error ? (
        <p id={`${id}-error`} className="text-sm text-red-700 dark:text-red-400">
          {error}
        </p>
      ) : null}
    </div>
  );
}

const ORDER: FormField[] = ['nickName', 'name', 'email', 'countryId', 'phone', 'line1', 'line2', 'city', 'region', 'postalCode', 'addressTypeId'];

/** "/organization/create": a user's first (or another) organization. */
export function CreateOrganizationPage() {
  const base = useId();
  const ids = Object.fromEntries(ORDER.map((f) => [f, `${base}-${f}`])) as Record<FormField, string>;
  const [form, setForm] = useState<OrganizationForm>(() => ({ ...EMPTY_FORM, email: getUser()?.email ?? '' }));
  const [countries, setCountries] = useState<AddressCountry[]>([]);
  const [types, setTypes] = useState<AddressType[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState('');
  const [errors, setErrors] = useState<FormErrors>({});
  const [failure, setFailure] = useState<{ message: string; errors: string } | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const abort = new AbortController();
    Promise.all([loadAddressCountries(abort.signal), loadAddressTypes(abort.signal)])
      .then(([c, t]) => {
        setCountries(c);
        setTypes(t);
        setForm((f) => (f.addressTypeId ? f : { ...f, addressTypeId: defaultAddressType(t) }));
      })
      .catch((err: unknown) => {
        if (abort.signal.aborted) return;
        console.warn('Could not load the organization form:', err);
        setLoadError('Failed to load form data');
      })
      .finally(() => {
        if (!abort.signal.aborted) setLoading(false);
      });
    return () => abort.abort();
  }, []);

  const country = countries.find((c) => c.id === form.countryId);
  const region = regionLabel(country);

  const set = (field: FormField) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((f) => ({ ...f, [field]: value }));
    setErrors((e) => (e[field] ? { ...e, [field]: undefined } : e));
  };

  const describe = (field: FormField) => (errors[field] ? { 'aria-invalid': true as const, 'aria-describedby': `${ids[field]}-error` } : {});

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const found = validateOrganizationForm(form);
    setErrors(found);
    const first = ORDER.find((f) => found[f]);
    if (first) {
      document.getElementById(ids[first])?.focus();
      return;
    }
    setFailure(null);
    setBusy(true);
    const body = creationBody(form, country);
    try {
      const res = await authFetch('/api/organization/create', { method: 'POST', body: JSON.stringify(body) });
      // An answer that is not JSON counts as a failure of the request itself.
      const parsed: unknown = await res.json();
      const answer = (parsed && typeof parsed === 'object' ? parsed : {}) as { success?: unknown; message?: unknown; errors?: unknown; data?: unknown };
      if (res.ok && answer.success === true) {
        const createdId = answer.data && typeof answer.data === 'object' ? (answer.data as { id?: unknown }).id : undefined;
        try {
          const list = await readOrganizationDirectory();
          const entry = list.find((o) => o.nick_name === body.nick_name || (createdId != null && String(o.id) === String(createdId)));
          if (entry) saveOrganization(entry);
        } catch (err) {
          // The dashboard opens anyway; the workspace recovers once the directory answers.
          console.warn('Could not read the organization directory:', err);
        }
        await navigateTo(`/${encodeURIComponent(body.nick_name)}/dashboard`);
        return;
      }
      setFailure({
        message: typeof answer.message === 'string' && answer.message !== '' ? answer.message : 'Failed to create organization',
        errors: errorsText(answer.errors),
      });
    } catch (err) {
      console.warn('Could not create the organization:', err);
      setFailure({ message: 'An error occurred', errors: '' });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex min-h-screen flex-col bg-canvas">
      <header className="flex h-14 items-center gap-3 border-b border-line bg-surface px-4">
        <Button variant="ghost" size="sm" onClick={() => void signOut()} title="Sign out">
          <ArrowLeft aria-hidden="true" className="h-4 w-4" />
          Back
        </Button>
        <span className="font-semibold">Create Organization</span>
      </header>
      <main className="mx-auto w-full max-w-2xl flex-1 px-4 py-8">
        <h1 className="mb-6 text-2xl font-semibold">Create Organization</h1>
        {loading ? <Spinner label="Loading form" /> : null}
        {loadError ? (
          <p role="alert" className="mb-4 rounded-md bg-red-50 p-3 text-sm text-red-800 dark:bg-red-950 dark:text-red-300">
            {loadError}
          </p>
        ) : null}
        <form noValidate onSubmit={(e) => void submit(e)} className="flex flex-col gap-4 rounded-xl bg-surface p-6 shadow-sm">
          <Field id={ids.nickName} label="Nick Name" error={errors.nickName}>
            <Input
              id={ids.nickName}
              value={form.nickName}
              onChange={set('nickName')}
              aria-required="true"
              maxLength={20}
              autoComplete="off"
              {...describe('nickName')}
            />
          </Field>
          <Field id={ids.name} label="Organization Name" error={errors.name}>
            <Input
              id={ids.name}
              value={form.name}
              onChange={set('name')}
              aria-required="true"
              maxLength={50}
              autoComplete="organization"
              {...describe('name')}
            />
          </Field>
          <Field id={ids.email} label="Email" error={errors.email}>
            <Input id={ids.email} type="email" value={form.email} onChange={set('email')} aria-required="true" autoComplete="email" {...describe('email')} />
          </Field>
          <Field id={ids.countryId} label="Country" error={errors.countryId}>
            <select
              id={ids.countryId}
              className={selectClass}
              value={form.countryId}
              onChange={set('countryId')}
              aria-required="true"
              {...describe('countryId')}
            >
              <option value="">Select Country</option>
              {countries.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </Field>
          <Field id={ids.phone} label="Phone Number" error={errors.phone}>
            <div className="flex items-center gap-2">
              {country?.phone_number_code ? (
                <span className="rounded-md border border-line-strong px-3 py-2 text-sm text-fg-muted">{country.phone_number_code}</span>
              ) : null}
              <Input
                id={ids.phone}
                type="tel"
                inputMode="tel"
                value={form.phone}
                onChange={set('phone')}
                autoComplete="tel-national"
                placeholder={country?.phone_digit_count ? `Enter ${country.phone_digit_count}-digit phone number` : undefined}
              />
            </div>
          </Field>

          <fieldset className="flex flex-col gap-4">
            <legend className="mb-2 text-lg font-semibold">Address</legend>
            <Field id={ids.line1} label="Line 1">
              <Input id={ids.line1} value={form.line1} onChange={set('line1')} autoComplete="address-line1" />
            </Field>
            <Field id={ids.line2} label="Line 2">
              <Input id={ids.line2} value={form.line2} onChange={set('line2')} autoComplete="address-line2" />
            </Field>
            <Field id={ids.city} label="City">
              <Input id={ids.city} value={form.city} onChange={set('city')} autoComplete="address-level2" />
            </Field>
            {region !== null ? (
              <Field id={ids.region} label={region}>
                <Input id={ids.region} value={form.region} onChange={set('region')} autoComplete="address-level1" />
              </Field>
            ) : null}
            <Field id={ids.postalCode} label="Postal Code">
              <Input id={ids.postalCode} value={form.postalCode} onChange={set('postalCode')} autoComplete="postal-code" />
            </Field>
            <Field id={ids.addressTypeId} label="Address Type" error={errors.addressTypeId}>
              <select
                id={ids.addressTypeId}
                className={selectClass}
                value={form.addressTypeId}
                onChange={set('addressTypeId')}
                aria-required="true"
                {...describe('addressTypeId')}
              >
                <option value="">Select Type</option>
                {types.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name}
                  </option>
                ))}
              </select>
            </Field>
          </fieldset>

          {failure ? (
            <div role="alert" className="rounded-md bg-red-50 p-3 text-sm text-red-800 dark:bg-red-950 dark:text-red-300">
              <p>{failure.message}</p>
              <p>{failure.errors}</p>
            </div>
          ) : null}
          <Button type="submit" variant="primary" disabled={busy} className="self-start">
            {busy ? 'Creating...' : 'Create Organization'}
          </Button>
        </form>
      </main>
    </div>
  );
}

export const Component = CreateOrganizationPage;
