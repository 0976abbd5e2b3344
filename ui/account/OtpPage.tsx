import { useEffect, useId, useRef, useState, type ClipboardEvent, type FormEvent, type KeyboardEvent } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { saveOrganization, storeTokens, type OrganizationRecord } from '../session';
import { readOrganizationDirectory } from '../shell/organizations';
import { accountApi } from './accountApi';
import { AccountCard, Field, FormMessage, PasswordInput } from './formParts';
import { maskEmail } from './rules';

export const OTP_LENGTH = 6;
export const RESEND_COUNTDOWN_S = 60;
const CHANGE_EMAIL_PATTERN = /^\S+@\S+\.\S+$/;
const EMPTY_DIGITS = Array<string>(OTP_LENGTH).fill('');

/** Counts down once per second from the value it is started with. */
function useCountdown(): [number, (seconds: number) => void] {
  const [left, setLeft] = useState(0);
  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => setLeft((n) => n - 1), 1000);
    return () => clearTimeout(timer);
  }, [left]);
  return [left, setLeft];
}

/** Where a verified sign-in goes: the first organization's dashboard, else organization creation. */
async function enterAfterCode(navigate: (to: string) => unknown): Promise<void> {
  let list: OrganizationRecord[];
  try {
    list = await readOrganizationDirectory();
  } catch (err) {
    console.warn('Could not read the organization directory:', err);
    list = [];
  }
  const first = list[0];
  if (!first?.nick_name) {
    await navigate('/organization/create');
    return;
  }
  saveOrganization(first);
  await navigate(`/${encodeURIComponent(first.nick_name)}/dashboard`);
}

/** "/otp?email=&type=&user_id=": a six-digit code that signs the user in. */
export function OtpPage() {
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const type = params.get('type') ?? '';
  const userId = params.get('user_id') ?? '';
  const [email, setEmail] = useState(params.get('email') ?? '');
  const [digits, setDigits] = useState<string[]>(EMPTY_DIGITS);
  const [error, setError] = useState('');
  const [note, setNote] = useState('');
  const [verifying, setVerifying] = useState(false);
  const [sending, setSending] = useState(false);
  const [left, startCountdown] = useCountdown();
  const [changing, setChanging] = useState(false);
  const boxes = useRef<Array<HTMLInputElement | null>>([]);

  const put = (index: number, raw: string) => {
    const clean = raw.replace(/\D/g, '');
    if (clean.length > 1) {
      spread(index, clean);
      return;
    }
    setDigits((d) => d.map((v, i) => (i === index ? clean : v)));
    if (clean && index < OTP_LENGTH - 1) boxes.current[index + 1]?.focus();
  };

  // A pasted or autofilled code fills the boxes from the one it lands in.
  const spread = (index: number, clean: string) => {
    setDigits((d) => d.map((v, i) => (i >= index && i - index < clean.length ? clean[i - index] : v)));
    boxes.current[Math.min(OTP_LENGTH - 1, index + clean.length)]?.focus();
  };

  const onKeyDown = (index: number) => (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Backspace' && !digits[index] && index > 0) {
      event.preventDefault();
      boxes.current[index - 1]?.focus();
    }
  };

  const onPaste = (index: number) => (event: ClipboardEvent<HTMLInputElement>) => {
    const clean = event.clipboardData.getData('text').replace(/\D/g, '');
    if (!clean) return;
    event.preventDefault();
    spread(index, clean.slice(0, OTP_LENGTH - index));
  };

  const verify = async (event: FormEvent) => {
    event.preventDefault();
    if (verifying) return;
    setError('');
    setNote('');
    const otp = digits.join('');
    if (otp.length < OTP_LENGTH) {
      setError('Please enter complete OTP');
      return;
    }
    setVerifying(true);
    try {
      const answer = await accountApi.verifyOTP({ user_id: userId, email, otp, type });
      if (!answer.ok) {
        setError(answer.value.error ?? 'Invalid OTP');
        setVerifying(false);
        return;
      }
      const { access_token: access, refresh_token: refresh } = answer.value;
      if (access && refresh) storeTokens(access, refresh);
      await enterAfterCode(navigate);
    } catch (err) {
      console.warn('Could not verify the code:', err);
      setError('Something went wrong');
      setVerifying(false);
    }
  };

  const resend = async () => {
    if (sending || left > 0) return;
    setError('');
    setNote('');
    setSending(true);
    try {
      const answer = await accountApi.resendOTP(userId);
      if (!answer.ok) setError(answer.value.error ?? answer.value.message ?? 'Failed to send OTP');
      else startCountdown(RESEND_COUNTDOWN_S);
    } catch (err) {
      console.warn('Could not send a code:', err);
      setError('Failed to send OTP');
    } finally {
      setSending(false);
    }
  };

  const allEmpty = digits.every((d) => d === '');
  const resendLabel = type === 'login' && allEmpty ? 'Send OTP' : 'Resend OTP';

  if (changing) {
    return (
      <ChangeEmail
        userId={userId}
        onBack={() => {
          setChanging(false);
          setError('');
          setNote('');
        }}
        onChanged={(shown, sent) => {
          setEmail(shown);
          setChanging(false);
          setDigits(EMPTY_DIGITS);
          setError('');
          if (sent) {
            setNote(`Email changed. We sent a new code to ${shown}.`);
            startCountdown(RESEND_COUNTDOWN_S);
          } else {
            setNote('');
            setError('Your email was changed, but we could not send the code. Use Resend OTP.');
          }
        }}
      />
    );
  }

  return (
    <AccountCard label="Verify OTP">
      <Button variant="ghost" size="sm" className="self-start" onClick={() => void navigate(-1)}>
        <ArrowLeft size={16} aria-hidden="true" />
        Back
      </Button>
      <h1 className="text-2xl font-semibold">Verify OTP</h1>
      <p className="text-fg-muted">Enter the 6-digit verification code</p>
      <p className="text-sm text-fg-muted">
        Sent to: <span className="font-medium text-fg">{maskEmail(email)}</span>
      </p>
      <form noValidate onSubmit={(e) => void verify(e)} className="flex flex-col gap-4">
        <div className="flex justify-between gap-2" role="group" aria-label="Verification code">
          {digits.map((digit, i) => (
            <Input
              key={i}
              ref={(el) => {
                boxes.current[i] = el;
              }}
              aria-label={`Digit ${i + 1}`}
              value={digit}
              inputMode="numeric"
              autoComplete={i === 0 ? 'one-time-code' : 'off'}
              maxLength={i === 0 ? OTP_LENGTH : 1}
              onChange={(e) => put(i, e.target.value)}
              onKeyDown={onKeyDown(i)}
              onPaste={onPaste(i)}
              className="h-12 w-11 text-center text-lg font-semibold"
            />
          ))}
        </div>
        <FormMessage text={error} />
        <FormMessage text={note} tone="info" />
        <Button type="submit" variant="primary" disabled={verifying} className="justify-center">
          {verifying ? 'Verifying...' : 'Verify'}
        </Button>
      </form>
      <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
        {left > 0 ? (
          <span className="text-fg-muted">Resend OTP in {left}s</span>
        ) : (
          <button type="button" onClick={() => void resend()} disabled={sending} className="font-medium text-accent-fg hover:underline disabled:opacity-60">
            {resendLabel}
          </button>
        )}
        {userId ? (
          <button type="button" onClick={() => setChanging(true)} className="text-fg-muted hover:underline">
            Wrong email? Change it
          </button>
        ) : null}
      </div>
    </AccountCard>
  );
}

function ChangeEmail({ userId, onBack, onChanged }: { userId: string; onBack: () => void; onChanged: (email: string, codeSent: boolean) => void }) {
  const base = useId();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setError('');
    const wanted = email.trim().toLowerCase();
    if (!CHANGE_EMAIL_PATTERN.test(wanted)) {
      setError('Enter a valid email address');
      return;
    }
    if (!password) {
      setError('Enter your password');
      return;
    }
    setBusy(true);
    try {
      const answer = await accountApi.changeUnverifiedEmail({ user_id: userId, password, new_email: wanted });
      if (!answer.ok) {
        setError(answer.value.error ?? answer.value.message ?? 'Could not change your email');
        return;
      }
      onChanged(answer.value.email ?? wanted, answer.value.code_sent);
    } catch (err) {
      console.warn('Could not change the e-mail address:', err);
      setError('Could not change your email');
    } finally {
      setPassword('');
      setBusy(false);
    }
  };

  return (
    <AccountCard label="Change email">
      <h1 className="text-2xl font-semibold">Verify OTP</h1>
      <form noValidate onSubmit={(e) => void submit(e)} className="flex flex-col gap-3">
        <Field id={`${base}-email`} label="Correct email">
          <Input id={`${base}-email`} type="email" value={email} onChange={(e) => setEmail(e.target.value)} autoComplete="email" />
        </Field>
        <Field id={`${base}-pw`} label="Password">
          <PasswordInput id={`${base}-pw`} value={password} onChange={(e) => setPassword(e.target.value)} autoComplete="current-password" />
        </Field>
        <FormMessage text={error} />
        <div className="flex gap-2">
          <Button type="submit" variant="primary" disabled={busy}>
            {busy ? 'Saving...' : 'Change email and send code'}
          </Button>
          <Button onClick={onBack}>Back</Button>
        </div>
      </form>
    </AccountCard>
  );
}

export const Component = OtpPage;
