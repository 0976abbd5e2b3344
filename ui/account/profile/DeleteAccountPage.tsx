import { useId, useState, type FormEvent } from 'react';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { openExternal } from '../../bridge/external';
import { config } from '../../config';
import { accessTokenClaims, signOut, succeeded } from '../../session';
import { askConfirm } from '../../shell/confirm';
import { accountApi, answerText } from '../accountApi';
import { Field, FormMessage, PasswordInput, describedBy } from '../formParts';
import { confirmsEmail, deletionMessageField } from '../rules';
import { ProfileFrame, cardClass } from './ProfileFrame';

type Failures = Partial<Record<'email' | 'password' | 'form', string>>;

/** "12 March 2027" in the user's locale; null for a missing or unreadable date. */
export function purgeDateText(value: unknown, locale?: string): string | null {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString(locale, { day: 'numeric', month: 'long', year: 'numeric' });
}

function names(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string' && v.trim() !== '') : [];
}

function OwnedOrganizations({ list }: { list: string[] }) {
  const one = list.length === 1;
  return (
    <div
      role="alert"
      className="rounded-md border border-amber-300 bg-amber-50 p-4 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200"
    >
      <p className="font-medium">You are the only owner of {one ? 'an organization' : 'these organizations'}:</p>
      <ul className="my-2 list-disc pl-5">
        {list.map((name) => (
          <li key={name}>{name}</li>
        ))}
      </ul>
      <p>
        Deleting your account would leave nobody who can administer {one ? 'it' : 'them'}. Make someone else an owner first, or write to {config.supportEmail},
        who will close {one ? 'it' : 'them'} with your account.
      </p>
    </div>
  );
}

/** "/{nick}/profile/delete-account": closes the account after a typed confirmation. */
export function DeleteAccountPage() {
  const base = useId();
  const accountEmail = typeof accessTokenClaims()?.email === 'string' ? String(accessTokenClaims()?.email) : '';
  const [typed, setTyped] = useState('');
  const [password, setPassword] = useState('');
  const [understood, setUnderstood] = useState(false);
  const [busy, setBusy] = useState(false);
  const [errors, setErrors] = useState<Failures>({});
  const [owned, setOwned] = useState<string[]>([]);
  const [closed, setClosed] = useState<{ until: string | null } | null>(null);

  const ready = confirmsEmail(typed, accountEmail) && password !== '' && understood && !busy;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setErrors({});
    setOwned([]);
    if (!confirmsEmail(typed, accountEmail)) {
      setErrors({ email: 'This does not match the email address on your account.' });
      return;
    }
    if (!password) {
      setErrors({ password: 'Enter your current password.' });
      return;
    }
    if (!understood) return;
    const confirmed = await askConfirm(
      'You will be signed out of every device straight away, and everything personal on your account will be erased in 30 days. Signing in again before then cancels it.',
      { title: 'Delete your account?', confirmText: 'Delete my account', destructive: true },
    );
    if (!confirmed) return;
    setBusy(true);
    try {
      const answer = await accountApi.deleteAccount({ confirm_email: typed.trim(), password });
      const data = (answer.body.data ?? {}) as Record<string, unknown>;
      if (answer.status === 409) {
        const list = names(data.organizations);
        setOwned(list);
        if (list.length === 0) setErrors({ form: answerText(answer.body, 'message') ?? 'Hand over your organizations before deleting your account.' });
        return;
      }
      if (!succeeded(answer, answer.body)) {
        const message = answerText(answer.body, 'message') ?? 'Could not delete your account.';
        setErrors({ [deletionMessageField(message)]: message });
        return;
      }
      setPassword('');
      setClosed({ until: purgeDateText(data.purge_after) });
    } catch (err) {
      console.warn('Could not delete the account:', err);
      setErrors({ form: 'Something went wrong. Please try again.' });
    } finally {
      setBusy(false);
    }
  };

  if (closed) {
    return (
      <ProfileFrame title="Delete Account">
        <section className={`${cardClass} flex flex-col gap-3 p-6`} aria-live="polite">
          <h2 className="text-xl font-semibold">Your account has been closed</h2>
          <p>You have been signed out everywhere.</p>
          <p className="font-medium">{closed.until ? `You have until ${closed.until} to change your mind` : 'You have 30 days to change your mind'}</p>
          <p className="text-sm text-fg-muted">Nothing has been erased yet. Signing in again before then cancels the deletion.</p>
          <button
            type="button"
            onClick={() => void openExternal(config.dataDeletionUrl)}
            className="self-start text-sm font-medium text-accent-fg hover:underline"
          >
            What is deleted, what is kept
          </button>
          <Button variant="primary" className="self-start" onClick={() => void signOut()}>
            Done
          </Button>
        </section>
      </ProfileFrame>
    );
  }

  return (
    <ProfileFrame title="Delete Account" intro="Closed now, erased in 30 days.">
      <section className={`${cardClass} flex flex-col gap-3 p-6 text-sm`}>
        <h2 className="font-semibold">Straight away</h2>
        <p>You are signed out of every device and every Omberly app, and your account stops working, except for signing in to cancel.</p>
        <h2 className="font-semibold">After 30 days</h2>
        <p>
          Your profile, e-mail address, phone number, password and all your organization memberships are erased. The organizations&apos; tickets and messages
          stay, without your name. Invoices are kept as long as tax law requires.
        </p>
        <h2 className="font-semibold">Changed your mind?</h2>
        <p>Sign in again within the 30 days and the deletion is cancelled.</p>
        <button type="button" onClick={() => void openExternal(config.dataDeletionUrl)} className="self-start font-medium text-accent-fg hover:underline">
          Read the full policy
        </button>
      </section>

      <form noValidate onSubmit={(e) => void submit(e)} className={`${cardClass} flex flex-col gap-4 p-6`}>
        <Field id={`${base}-email`} label={`Type ${accountEmail || 'your email address'} to confirm`} error={errors.email}>
          <Input
            id={`${base}-email`}
            type="email"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            placeholder={accountEmail}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            {...describedBy(`${base}-email`, errors.email)}
          />
        </Field>
        <Field id={`${base}-pw`} label="Current Password" error={errors.password}>
          <PasswordInput
            id={`${base}-pw`}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            autoComplete="current-password"
            {...describedBy(`${base}-pw`, errors.password)}
          />
        </Field>
        <label className="flex items-start gap-2 text-sm">
          <input type="checkbox" checked={understood} onChange={(e) => setUnderstood(e.target.checked)} className="mt-0.5 h-4 w-4 accent-red-600" />
          <span>I understand I will be signed out everywhere now, and that my account is erased for good in 30 days unless I sign in again before then.</span>
        </label>
        {owned.length > 0 ? <OwnedOrganizations list={owned} /> : null}
        <FormMessage text={errors.form ?? ''} />
        <Button type="submit" variant="danger" disabled={!ready} className="self-start">
          {busy ? 'Deleting…' : 'Delete my account'}
        </Button>
      </form>
    </ProfileFrame>
  );
}

export const Component = DeleteAccountPage;
