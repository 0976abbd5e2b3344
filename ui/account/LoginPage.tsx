import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useSearchParams } from 'react-router';
import { CALLBACK_SCHEME, classifyAuthenticateResponse, detectPlatform, openExternalOrThrow, webAuthAuthenticate } from '../bridge';
import { config } from '../config';
import { Button } from '../kit/Button';
import { Spinner } from '../kit/Spinner';
import { handleOAuthDeepLink, oauthCallbackError, startAuthorization } from '../session/oauth';
import { AuthFrame } from './AuthFrame';

/** How long the desktop waits before offering to open the browser again. */
export const REOPEN_BROWSER_AFTER_MS = 20000;

function useCallbackError(): string {
  return useSyncExternalStore(oauthCallbackError.subscribe, oauthCallbackError.get, oauthCallbackError.get);
}

function authHost(): string {
  try {
    return new URL(config.authServerUrl).hostname;
  } catch {
    return config.authServerUrl;
  }
}

/** "/login": sends the user to the authentication server's sign-in page. */
export function LoginPage() {
  const [params] = useSearchParams();
  const next = params.get('next');
  const platform = detectPlatform().platform;
  const callbackError = useCallbackError();
  const [error, setError] = useState('');
  const [cancelled, setCancelled] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const [tookLong, setTookLong] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const started = useRef(false);

  const start = useCallback(async () => {
    setError('');
    oauthCallbackError.set('');
    setTookLong(false);
    setCancelled(false);
    setWaiting(false);
    setAttempt((n) => n + 1);
    try {
      const { url } = await startAuthorization(next);
      if (platform === 'Web') {
        window.location.replace(url);
      } else if (platform === 'iOS' || platform === 'Android') {
        const outcome = classifyAuthenticateResponse(await webAuthAuthenticate({ url, callbackScheme: CALLBACK_SCHEME }));
        if (outcome.kind === 'callback') await handleOAuthDeepLink(outcome.url);
        else if (outcome.kind === 'canceled') setCancelled(true);
        // Otherwise the callback comes back through the deep-link listener.
      } else {
        try {
          await openExternalOrThrow(url);
        } catch (failure) {
          throw new Error(`Could not open your browser: ${failure instanceof Error ? failure.message : String(failure)}`);
        }
        setWaiting(true);
      }
    } catch (err) {
      setError((err instanceof Error && err.message) || 'Failed to start login');
    }
  }, [next, platform]);

  useEffect(() => {
    // Once per screen: a second start would open a second browser tab.
    if (started.current) return;
    started.current = true;
    void start();
  }, [start]);

  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => setTookLong(true), REOPEN_BROWSER_AFTER_MS);
    return () => clearTimeout(timer);
  }, [waiting, attempt]);

  const shownError = error || callbackError;
  const tryAgain = (
    <Button variant="primary" onClick={() => void start()}>
      Try again
    </Button>
  );

  if (cancelled && !shownError) {
    return (
      <AuthFrame label="Sign in">
        <h1 className="text-xl font-semibold">Sign-in was cancelled</h1>
        <p className="text-fg-muted">Sign-in was cancelled. Try again.</p>
        {tryAgain}
      </AuthFrame>
    );
  }
  if (shownError) {
    return (
      <AuthFrame label="Sign in">
        <h1 className="text-xl font-semibold">Sign-in didn&apos;t finish</h1>
        <p role="alert" className="text-red-700 dark:text-red-400">
          {shownError}
        </p>
        {tryAgain}
      </AuthFrame>
    );
  }
  if (platform === 'Desktop' && waiting) {
    return (
      <AuthFrame label="Sign in">
        <h1 className="text-xl font-semibold">Finish signing in in your browser</h1>
        <p className="text-fg-muted">We opened Omberly sign-in outside the app so your saved password is available. Come back here when you&apos;re done.</p>
        {tookLong ? (
          <Button variant="primary" onClick={() => void start()}>
            Open the browser again
          </Button>
        ) : (
          <Spinner label="Waiting for the browser" />
        )}
      </AuthFrame>
    );
  }
  return (
    <AuthFrame label="Sign in">
      <Spinner label="Redirecting" />
      <h1 className="text-xl font-semibold">Redirecting to sign-in…</h1>
      <p className="text-fg-muted">One moment — sending you to {authHost()}.</p>
    </AuthFrame>
  );
}

export const Component = LoginPage;
