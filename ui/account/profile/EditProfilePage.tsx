import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { getUser, setUser } from '../../session';
import { accountApi, type PhoneCountry } from '../accountApi';
import { Field, FormMessage, describedBy } from '../formParts';
import { checkProfile, profileMessageField, type ProfileField, type ProfileForm } from '../rules';
import { ProfileFrame, cardClass } from './ProfileFrame';

const selectClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

type Failures = Partial<Record<ProfileField | 'form', string>>;

/** Keeps the stored user record (the account menus read it) in step with a saved change. */
function storeChange(change: { first_name?: string; last_name?: string; username?: string; email?: string }) {
  const stored = getUser();
  setUser({ id: stored?.id ?? '', first_name: '', last_name: '', username: '', email: '', ...(stored ?? {}), ...change });
}

/** "/{nick}/profile/edit-profile": name, username, e-mail and phone. */
export function EditProfilePage() {
  const base = useId();
  const id = (f: string) => `${base}-${f}`;
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState('');
  const [form, setForm] = useState<ProfileForm>({ firstName: '', lastName: '', username: '', email: '', phone: '', countryId: '' });
  const [countries, setCountries] = useState<PhoneCountry[]>([]);
  const [errors, setErrors] = useState<Failures>({});
  const [saved, setSaved] = useState('');
  const [busy, setBusy] = useState(false);
  const loadedEmail = useRef('');

  useEffect(() => {
    const abort = new AbortController();
    void (async () => {
      try {
        const answer = await accountApi.getUser(abort.signal);
        if (!answer.confirmed) {
          setLoadError(answer.value.message ?? 'Could not load your profile.');
          return;
        }
        const { account } = answer.value;
        loadedEmail.current = account.email.trim();
        setForm({
          firstName: account.firstName,
          lastName: account.lastName,
          username: account.username,
          email: account.email,
          phone: account.phone,
          countryId: '',
        });
        setLoading(false);
        try {
          const list = await accountApi.phoneCountries(abort.signal);
          setCountries(list);
          const country = list.find((c) => c.id === account.countryId);
          if (country) {
            const national =
              country.phone_number_code && account.phone.startsWith(country.phone_number_code)
                ? account.phone.slice(country.phone_number_code.length)
                : account.phone;
            setForm((f) => ({ ...f, countryId: country.id, phone: national }));
          }
        } catch (err) {
          if (!abort.signal.aborted) console.warn('Could not load the countries:', err);
        }
      } catch (err) {
        if (abort.signal.aborted) return;
        console.warn('Could not load the profile:', err);
        setLoadError('Could not load your profile. Please check your connection and try again.');
      }
    })();
    return () => abort.abort();
  }, []);

  const country = countries.find((c) => c.id === form.countryId);
  const set = (field: ProfileField) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((f) => ({ ...f, [field]: value }));
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setErrors({});
    setSaved('');
    const found = checkProfile(form, country);
    if (Object.keys(found).length > 0) {
      setErrors(found);
      return;
    }
    setBusy(true);
    try {
      const body: Parameters<typeof accountApi.updateProfile>[0] = {
        first_name: form.firstName.trim(),
        last_name: form.lastName.trim(),
        username: form.username.trim(),
      };
      const phone = form.phone.trim();
      if (form.countryId && phone) {
        body.country_id = form.countryId;
        body.phone = phone;
      }
      const profile = await accountApi.updateProfile(body);
      if (!profile.success) {
        const message = profile.value.message ?? profile.value.errors ?? 'Could not update your profile.';
        setErrors({ [profileMessageField(message)]: message });
        return;
      }
      storeChange({ first_name: body.first_name, last_name: body.last_name, username: body.username });
      const email = form.email.trim();
      if (email !== loadedEmail.current) {
        const changed = await accountApi.updateEmail(email);
        if (!changed.success) {
          setErrors({ email: changed.value.message ?? changed.value.errors ?? 'Could not update your email.' });
          return;
        }
        loadedEmail.current = email;
        storeChange({ email });
      }
      setSaved('Changes saved.');
    } catch (err) {
      console.warn('Could not save the profile:', err);
      setErrors({ form: 'Failed to save. Please try again.' });
    } finally {
      setBusy(false);
    }
  };

  return (
    <ProfileFrame title="Edit Profile">
      {loadError ? (
        <FormMessage text={loadError} />
      ) : loading ? (
        <div className={`${cardClass} flex flex-col gap-4 p-6`} aria-busy="true" aria-label="Loading your profile">
          {[0, 1, 2, 3].map((i) => (
            <div key={i} className="flex flex-col gap-2">
              <span className="h-3 w-24 animate-pulse rounded bg-line" />
              <span className="h-10 animate-pulse rounded bg-surface-muted" />
            </div>
          ))}
        </div>
      ) : (
        <form noValidate onSubmit={(e) => void save(e)} className={`${cardClass} flex flex-col gap-4 p-6`}>
          <div className="grid gap-4 sm:grid-cols-2">
            <Field id={id('first')} label="First Name" error={errors.firstName}>
              <Input
                id={id('first')}
                value={form.firstName}
                onChange={set('firstName')}
                autoComplete="given-name"
                {...describedBy(id('first'), errors.firstName)}
              />
            </Field>
            <Field id={id('last')} label="Last Name" error={errors.lastName}>
              <Input
                id={id('last')}
                value={form.lastName}
                onChange={set('lastName')}
                autoComplete="family-name"
                {...describedBy(id('last'), errors.lastName)}
              />
            </Field>
          </div>
          <Field id={id('user')} label="Username" error={errors.username}>
            <Input id={id('user')} value={form.username} onChange={set('username')} autoComplete="username" {...describedBy(id('user'), errors.username)} />
          </Field>
          <Field id={id('email')} label="Email" error={errors.email}>
            <Input id={id('email')} type="email" value={form.email} onChange={set('email')} autoComplete="email" {...describedBy(id('email'), errors.email)} />
          </Field>
          <Field id={id('country')} label="Country" error={errors.countryId}>
            <select
              id={id('country')}
              className={selectClass}
              value={form.countryId}
              onChange={set('countryId')}
              {...describedBy(id('country'), errors.countryId)}
            >
              <option value="" disabled>
                Select a country…
              </option>
              {countries.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </Field>
          <Field id={id('phone')} label="Phone Number" error={errors.phone}>
            <div className="flex items-center gap-2">
              {country?.phone_number_code ? (
                <span className="rounded-md border border-line-strong px-3 py-2 text-sm text-fg-muted">{country.phone_number_code}</span>
              ) : null}
              <Input
                id={id('phone')}
                type="tel"
                inputMode="tel"
                value={form.phone}
                onChange={set('phone')}
                placeholder="Enter phone number"
                autoComplete="tel-national"
                {...describedBy(id('phone'), errors.phone)}
              />
            </div>
          </Field>
          <FormMessage text={errors.form ?? ''} />
          <FormMessage text={saved} tone="success" />
          <Button type="submit" variant="primary" disabled={busy} className="self-start">
            {busy ? 'Saving…' : 'Save Changes'}
          </Button>
        </form>
      )}
    </ProfileFrame>
  );
}

export const Component = EditProfilePage;
