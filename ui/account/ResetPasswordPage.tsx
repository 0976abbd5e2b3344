import { useId, useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { accountApi, answerText } from './accountApi';
import { AccountCard, Field, FormMessage, PasswordInput } from './formParts';

/** "/reset-password?email=&user_id=": the mailed code and a new password. */
export function ResetPasswordPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const base = useId();
  const userId = params.get('user_id') ?? '';
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [otp, setOtp] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setError('');
    setSuccess('');
    if (password !== confirm) {
      setError('Passwords do not match');
      return;
    }
    setBusy(true);
    try {
      const body: { otp: string; new_password: string; email?: string; user_id?: string } = { otp: otp.trim(), new_password: password };
      if (email.trim()) body.email = email.trim();
      if (userId) body.user_id = userId;
      const answer = await accountApi.resetPassword(body);
      if (!answer.ok) {
        setError(answerText(answer.body, 'error') ?? answerText(answer.body, 'message') ?? 'Reset failed');
        return;
      }
      setSuccess(answerText(answer.body, 'message') ?? 'Password reset successfully');
      await navigate('/login');
    } catch (err) {
      console.warn('Could not reset the password:', err);
      setError('Reset failed');
    } finally {
      setBusy(false);
    }
  };

  const forgotLink = `/forgot-password${email.trim() ? `?email=${encodeURIComponent(email.trim())}` : ''}`;

  return (
    <AccountCard label="Reset password">
      <h1 className="text-2xl font-semibold">Reset password</h1>
      <p className="text-fg-muted">Enter OTP and set a new password</p>
      <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-3">
        <Field id={`${base}-email`} label="Email">
          <Input id={`${base}-email`} type="email" required value={email} onChange={(e) => setEmail(e.target.value)} autoComplete="email" />
        </Field>
        <Field id={`${base}-otp`} label="OTP">
          <Input
            id={`${base}-otp`}
            required
            inputMode="numeric"
            value={otp}
            onChange={(e) => setOtp(e.target.value)}
            placeholder="Enter OTP"
            autoComplete="one-time-code"
          />
        </Field>
        <Field id={`${base}-pw`} label="New password">
          <PasswordInput id={`${base}-pw`} required value={password} onChange={(e) => setPassword(e.target.value)} autoComplete="new-password" />
        </Field>
        <Field id={`${base}-pw2`} label="Confirm password">
          <PasswordInput id={`${base}-pw2`} required value={confirm} onChange={(e) => setConfirm(e.target.value)} autoComplete="new-password" />
        </Field>
        <FormMessage text={error} />
        <FormMessage text={success} tone="success" />
        <Button type="submit" variant="primary" disabled={busy} className="justify-center">
          {busy ? 'Resetting...' : 'Reset password'}
        </Button>
      </form>
      <Button variant="ghost" size="sm" className="self-start" onClick={() => void navigate(forgotLink)}>
        <ArrowLeft size={16} aria-hidden="true" />
        Back
      </Button>
    </AccountCard>
  );
}

export const Component = ResetPasswordPage;
