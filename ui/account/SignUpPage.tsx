import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router';
import { Tooltip } from 'radix-ui';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import Info from 'lucide-react/icons/info';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { LANGUAGE_KEY, setLanguage, useTranslate } from '../shell/i18n';
import { accountApi, answerText, errorsOf, type PhoneCountry } from './accountApi';
import { CountryPicker } from './CountryPicker';
import { AccountCard, Field, FormMessage, PasswordInput, describedBy } from './formParts';
import { checkSignUp, hasFailures, type SignUpField, type SignUpForm } from './rules';

/** The address-type attribute the registration carries; the server settles which one it expects. */
export const REGISTRATION_ATTRIBUTE_ID = 'valid-attribute-uuid-from-db';
export const SIGNUP_REDIRECT_MS = 1000;

const EMPTY: SignUpForm = { firstName: '', lastName: '', username: '', email: '', password: '', confirmPassword: '', phone: '' };

/** The sign-up screen's catalogue: the stored `language` when it is English or Arabic, else English. */
export function signUpLanguage(): 'en' | 'ar' {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(LANGUAGE_KEY);
  } catch {
    // no storage: English
  }
  return stored === 'ar' ? 'ar' : 'en';
}

/** "/signup": registration of a new account. */
export function SignUpPage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const base = useId();
  const id = (f: string) => `${base}-${f}`;
  const [form, setForm] = useState<SignUpForm>(EMPTY);
  const [countries, setCountries] = useState<PhoneCountry[]>([]);
  const [country, setCountry] = useState<PhoneCountry | undefined>();
  const [errors, setErrors] = useState<Partial<Record<SignUpField, string>>>({});
  const [message, setMessage] = useState('');
  const [success, setSuccess] = useState('');
  const [busy, setBusy] = useState(false);
  const redirect = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    setLanguage(signUpLanguage());
    const abort = new AbortController();
    accountApi
      .phoneCountries(abort.signal)
      .then(setCountries)
      .catch((err: unknown) => {
        if (abort.signal.aborted) return;
        console.warn('Could not load the countries:', err);
        setMessage('Error fetching countries');
      });
    return () => {
      abort.abort();
      if (redirect.current) clearTimeout(redirect.current);
    };
  }, []);

  const set = (field: SignUpField) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((f) => ({ ...f, [field]: value }));
  };

  const prefix = country?.phone_number_code ?? '';
  // The dialling prefix cannot be erased from a number that begins with it.
  const guardPrefix = (event: KeyboardEvent<HTMLInputElement>) => {
    const value = event.currentTarget.value;
    if ((event.key === 'Backspace' || event.key === 'Delete') && prefix && value.startsWith(prefix) && value.length <= prefix.length) event.preventDefault();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setErrors({});
    setMessage('');
    setSuccess('');
    const check = checkSignUp(form, country);
    if (hasFailures(check)) {
      setErrors(check.fields);
      setMessage(check.form);
      return;
    }
    setBusy(true);
    try {
      const answer = await accountApi.register({
        first_name: form.firstName.trim(),
        last_name: form.lastName.trim(),
        username: form.username.trim(),
        email: form.email.trim(),
        password: form.password,
        country_id: country?.id ?? '',
        phone_number: `${prefix}${form.phone.trim()}`,
        attribute_id: REGISTRATION_ATTRIBUTE_ID,
      });
      if (answer.ok) {
        setSuccess('Signup successful!');
        redirect.current = setTimeout(() => void navigate('/login'), SIGNUP_REDIRECT_MS);
        return;
      }
      const parts = [answerText(answer.body, 'message'), errorsOf(answer.body)].filter(Boolean);
      setMessage(parts.length > 0 ? parts.join(': ') : 'Something went wrong.');
    } catch (err) {
      console.warn('Could not register:', err);
      setMessage('Failed to connect to server.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <AccountCard label="Sign up">
      <Button variant="ghost" size="sm" className="self-start" onClick={() => void navigate('/login')}>
        <ArrowLeft size={16} aria-hidden="true" />
        Back to login
      </Button>
      <h1 className="text-2xl font-semibold">Create Your Account</h1>
      <form noValidate onSubmit={(e) => void submit(e)} className="flex flex-col gap-3">
        <div className="grid gap-3 sm:grid-cols-2">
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
            <Input id={id('last')} value={form.lastName} onChange={set('lastName')} autoComplete="family-name" {...describedBy(id('last'), errors.lastName)} />
          </Field>
        </div>
        <Field id={id('user')} label="Username" error={errors.username}>
          <Input id={id('user')} value={form.username} onChange={set('username')} autoComplete="username" {...describedBy(id('user'), errors.username)} />
        </Field>
        <Field id={id('email')} label="Email" error={errors.email}>
          <Input
            id={id('email')}
            type="email"
            value={form.email}
            onChange={set('email')}
            placeholder="you@example.com"
            autoComplete="email"
            {...describedBy(id('email'), errors.email)}
          />
        </Field>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field id={id('pw')} label={t('password')} error={errors.password}>
            <PasswordInput
              id={id('pw')}
              value={form.password}
              onChange={set('password')}
              placeholder="••••••••"
              autoComplete="new-password"
              {...describedBy(id('pw'), errors.password)}
            />
          </Field>
          <Field id={id('pw2')} label={t('confirmPassword')} error={errors.confirmPassword}>
            <PasswordInput
              id={id('pw2')}
              value={form.confirmPassword}
              onChange={set('confirmPassword')}
              placeholder="••••••••"
              autoComplete="new-password"
              {...describedBy(id('pw2'), errors.confirmPassword)}
            />
          </Field>
        </div>
        <Field id={id('country')} label="country">
          <CountryPicker id={id('country')} countries={countries} value={country} onChange={setCountry} />
        </Field>
        <Field
          id={id('phone')}
          label="Phone Number"
          extra={
            <Tooltip.Root>
              <Tooltip.Trigger asChild>
                <button
                  type="button"
                  aria-label={t('Please enter without country code.')}
                  className="rounded-full text-fg-muted hover:text-slate-700 focus-visible:outline-2 focus-visible:outline-focus"
                >
                  <Info size={14} aria-hidden="true" />
                </button>
              </Tooltip.Trigger>
              <Tooltip.Portal>
                <Tooltip.Content sideOffset={4} className="z-50 rounded bg-slate-900 px-2 py-1 text-xs text-white shadow dark:bg-slate-100 dark:text-slate-900">
                  {t('Please enter without country code.')}
                </Tooltip.Content>
              </Tooltip.Portal>
            </Tooltip.Root>
          }
          error={errors.phone}
        >
          <div className="flex items-center gap-2">
            {prefix ? <span className="rounded-md border border-line-strong px-3 py-2 text-sm text-fg-muted">{prefix}</span> : null}
            <Input
              id={id('phone')}
              type="tel"
              inputMode="tel"
              value={form.phone}
              onChange={set('phone')}
              onKeyDown={guardPrefix}
              placeholder="Enter phone number"
              autoComplete="tel-national"
              {...describedBy(id('phone'), errors.phone)}
            />
          </div>
        </Field>
        <FormMessage text={message} />
        <FormMessage text={success} tone="success" />
        <Button type="submit" variant="primary" disabled={busy} className="justify-center">
          Sign Up
        </Button>
      </form>
    </AccountCard>
  );
}

export const Component = SignUpPage;
