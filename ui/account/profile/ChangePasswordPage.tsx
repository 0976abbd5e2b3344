import { useId, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { Button } from '../../kit/Button';
import { succeeded } from '../../session';
import { accountApi, answerText, errorsOf } from '../accountApi';
import { Field, FormMessage, PasswordInput, describedBy } from '../formParts';
import { checkPasswordChange, passwordMessageField, type PasswordChange, type PasswordField } from '../rules';
import { ProfileFrame, cardClass, profilePath, useNick } from './ProfileFrame';

const EMPTY: PasswordChange = { current: '', next: '', confirm: '' };

/** "/{nick}/profile/change-password": a new password; other devices sign in again. */
export function ChangePasswordPage() {
  const nick = useNick();
  const navigate = useNavigate();
  const base = useId();
  const id = (f: PasswordField) => `${base}-${f}`;
  const [form, setForm] = useState<PasswordChange>(EMPTY);
  const [errors, setErrors] = useState<Partial<Record<PasswordField | 'form', string>>>({});
  const [done, setDone] = useState('');
  const [busy, setBusy] = useState(false);

  const set = (field: PasswordField) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setForm((f) => ({ ...f, [field]: value }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setErrors({});
    setDone('');
    const found = checkPasswordChange(form);
    if (Object.keys(found).length > 0) {
      setErrors(found);
      return;
    }
    setBusy(true);
    try {
      const answer = await accountApi.changePassword({ current_password: form.current, new_password: form.next, confirm_password: form.confirm });
      if (!succeeded(answer, answer.body)) {
        const message = answerText(answer.body, 'message') ?? errorsOf(answer.body) ?? 'Could not change your password.';
        setErrors({ [passwordMessageField(message)]: message });
        return;
      }
      setForm(EMPTY);
      setDone('Password changed successfully.');
    } catch (err) {
      console.warn('Could not change the password:', err);
      setErrors({ form: 'Something went wrong. Please try again.' });
    } finally {
      setBusy(false);
    }
  };

  return (
    <ProfileFrame title="Change Password" intro="Enter your current password and choose a new one.">
      <form noValidate onSubmit={(e) => void submit(e)} className={`${cardClass} flex flex-col gap-4 p-6`}>
        <Field id={id('current')} label="Current Password" error={errors.current}>
          <PasswordInput
            id={id('current')}
            value={form.current}
            onChange={set('current')}
            autoComplete="current-password"
            {...describedBy(id('current'), errors.current)}
          />
        </Field>
        <Field
          id={id('next')}
          label="New Password"
          error={errors.next}
          hint="At least 8 characters, with an uppercase letter, a lowercase letter, and a digit."
        >
          <PasswordInput id={id('next')} value={form.next} onChange={set('next')} autoComplete="new-password" {...describedBy(id('next'), errors.next)} />
        </Field>
        <Field id={id('confirm')} label="Confirm New Password" error={errors.confirm}>
          <PasswordInput
            id={id('confirm')}
            value={form.confirm}
            onChange={set('confirm')}
            autoComplete="new-password"
            {...describedBy(id('confirm'), errors.confirm)}
          />
        </Field>
        <FormMessage text={errors.form ?? ''} />
        <FormMessage text={done} tone="success" />
        <div className="flex gap-2">
          <Button type="submit" variant="primary" disabled={busy}>
            {busy ? 'Saving…' : 'Change Password'}
          </Button>
          <Button onClick={() => void navigate(profilePath(nick))}>Cancel</Button>
        </div>
      </form>
    </ProfileFrame>
  );
}

export const Component = ChangePasswordPage;
