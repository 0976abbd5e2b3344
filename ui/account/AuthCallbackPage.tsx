import { useEffect, useRef, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { Spinner } from '../kit/Spinner';
import { completeSignIn } from '../session/oauth';
import { AuthFrame } from './AuthFrame';

/** "/auth/callback": the browser comes back here from the authorization page. */
export function AuthCallbackPage() {
  const [params] = useSearchParams();
  const [progress, setProgress] = useState('Signing you in…');
  const [failure, setFailure] = useState<string | null>(null);
  const ran = useRef(false);

  useEffect(() => {
    // The pending flow serves one callback: never run it twice for one visit.
    if (ran.current) return;
    ran.current = true;
    completeSignIn(new URLSearchParams(params), setProgress).catch((err: unknown) => {
      setFailure((err instanceof Error && err.message) || 'Sign-in failed');
    });
  }, [params]);

  if (failure !== null) {
    return (
      <AuthFrame label="Sign-in failed">
        <h1 className="text-xl font-semibold">Sign-in failed</h1>
        <p role="alert" className="text-red-700 dark:text-red-400">
          {failure}
        </p>
        <Link to="/login" className="font-medium text-accent-fg underline-offset-2 hover:underline">
          Try again
        </Link>
      </AuthFrame>
    );
  }
  return (
    <AuthFrame label="Signing in">
      <Spinner label="Signing in" />
      <p aria-live="polite" className="text-fg">
        {progress}
      </p>
    </AuthFrame>
  );
}

export const Component = AuthCallbackPage;
