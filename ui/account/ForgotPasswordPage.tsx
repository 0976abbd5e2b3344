import { useId, useState, type FormEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { accountApi, answerText } from './accountApi';
import { AccountCard, Field, FormMessage } from './formParts';

/** "/forgot-password": asks for a reset code by e-mail. */
export function ForgotPasswordPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const base = useId();
  const [email, setEmail] = useState(() => params.get('email') ?? '');
  const [message, setMessage] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || !email.trim()) return;
    setError('');
    setMessage('');
    setBusy(true);
    try {
      const answer = await accountApi.forgotPassword(email.trim());
      // Whatever the status: the server does not tell whether the address exists.
      setMessage(answerText(answer.body, 'message') ?? 'If this email exists, an OTP has been sent');
      const next = new URLSearchParams({ email: email.trim() });
      const data = (answer.body.data ?? {}) as Record<string, unknown>;
      const userId = answerText(answer.body, 'user_id') ?? answerText(data, 'user_id');
      if (userId) next.set('user_id', userId);
      await navigate(`/reset-password?${next.toString()}`);
    } catch (err) {
      console.warn('Could not request a reset code:', err);
      setError('Failed to request password reset');
    } finally {
      setBusy(false);
    }
  };

  return (
    <AccountCard label="Forgot password" aside={<img src="/OmberlyERPLogo.svg" alt="" width={200} height={64} />}>
      <h1 className="text-2xl font-semibold">Forgot password</h1>
      <p className="text-fg-muted">Enter your email to receive an OTP</p>
      <form onSubmit={(e) => void submit(e)} className="flex flex-col gap-3">
        <Field id={`${base}-email`} label="Email">
          <Input
            id={`${base}-email`}
            type="email"
            required
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            placeholder="Enter your email"
            autoComplete="email"
          />
        </Field>
        <FormMessage text={error} />
        <FormMessage text={message} tone="info" />
        <Button type="submit" variant="primary" disabled={busy} className="justify-center">
          {busy ? 'Sending...' : 'Send OTP'}
        </Button>
      </form>
      <Button variant="ghost" size="sm" className="self-start" onClick={() => void navigate('/login')}>
        <ArrowLeft size={16} aria-hidden="true" />
        Back to login
      </Button>
    </AccountCard>
  );
}

export const Component = ForgotPasswordPage;
