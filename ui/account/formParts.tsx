import { forwardRef, useState, type InputHTMLAttributes, type ReactNode } from 'react';
import Eye from 'lucide-react/icons/eye';
import EyeOff from 'lucide-react/icons/eye-off';
import { Input } from '../kit/Input';
import { cx } from '../kit/cx';

/** A labelled control with its hint and its message underneath. */
export function Field({
  id,
  label,
  error,
  hint,
  extra,
  children,
}: {
  id: string;
  label: ReactNode;
  error?: string;
  hint?: ReactNode;
  /** Shown beside the label, outside it (an information tip). */
  extra?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1 text-left">
      <span className="flex items-center gap-1">
        <label htmlFor={id} className="text-sm font-medium">
          {label}
        </label>
        {extra}
      </span>
      {children}
      {hint ? <p className="text-xs text-fg-muted">{hint}</p> : null}
      {error ? (
        <p id={`${id}-error`} className="text-sm text-red-700 dark:text-red-400">
          {error}
        </p>
      ) : null}
    </div>
  );
}

/** aria attributes tying a control to its message. */
export function describedBy(id: string, error: string | undefined) {
  return error ? { 'aria-invalid': true as const, 'aria-describedby': `${id}-error` } : {};
}

/** A password input with the button that shows or hides its text. */
export const PasswordInput = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(function PasswordInput({ className, ...rest }, ref) {
  const [shown, setShown] = useState(false);
  return (
    <div className="relative">
      <Input ref={ref} type={shown ? 'text' : 'password'} className={cx('pr-10', className)} {...rest} />
      <button
        type="button"
        aria-label="Toggle password visibility"
        aria-pressed={shown}
        onClick={() => setShown((s) => !s)}
        className="absolute inset-y-0 right-0 flex w-10 items-center justify-center rounded-md text-fg-muted hover:text-slate-800 focus-visible:outline-2 focus-visible:outline-focus dark:hover:text-slate-200"
      >
        {shown ? <EyeOff size={16} aria-hidden="true" /> : <Eye size={16} aria-hidden="true" />}
      </button>
    </div>
  );
});

/** A form-level message: red for failures, green for success. */
export function FormMessage({ text, tone = 'error' }: { text: string; tone?: 'error' | 'success' | 'info' }) {
  if (!text) return null;
  const tones = {
    error: 'bg-red-50 text-red-800 dark:bg-red-950 dark:text-red-300',
    success: 'bg-emerald-50 text-emerald-800 dark:bg-emerald-950 dark:text-emerald-300',
    info: 'bg-accent-soft text-violet-900 dark:text-violet-200',
  };
  return (
    <p role={tone === 'error' ? 'alert' : 'status'} className={cx('rounded-md p-3 text-left text-sm', tones[tone])}>
      {text}
    </p>
  );
}

/** The card of the account screens outside the workspace, with an optional side panel. */
export function AccountCard({ label, children, aside }: { label: string; children: ReactNode; aside?: ReactNode }) {
  return (
    <main aria-label={label} className="flex min-h-screen items-center justify-center bg-canvas px-4 py-8">
      <div className="flex w-full max-w-3xl overflow-hidden rounded-2xl bg-surface shadow-lg">
        <section className="flex w-full flex-col gap-4 p-6 sm:p-8 md:w-3/5">
          <img src="/tavrix.png" alt="" width={40} height={40} />
          {children}
        </section>
        <aside className="hidden flex-1 items-center justify-center bg-accent-soft p-8 md:flex">
          {aside ?? <img src="/tavrix.png" alt="" width={120} height={120} className="opacity-80" />}
        </aside>
      </div>
    </main>
  );
}
