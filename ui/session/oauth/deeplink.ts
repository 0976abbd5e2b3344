// Sign-in callbacks that come back as deep links (desktop browser sign-in,
// and the phones' authentication sheet), and the text of the last one that
// failed, which the sign-in screen shows.
import { deepLinkGetCurrent, detectPlatform, onDeepLink } from '../../bridge';
import { OAUTH_SCHEME } from './scheme';

type Listener = () => void;

function textStore(initial: string) {
  let value = initial;
  const listeners = new Set<Listener>();
  return {
    get: (): string => value,
    set(next: string): void {
      if (next === value) return;
      value = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The error of the last deep-link callback ("" when none). */
export const oauthCallbackError = textStore('');

// The same link can arrive as a launch URL and as an event; each is handled once per run.
const handled = new Set<string>();

/** True when `url` is this application's sign-in callback. */
export function isOAuthCallbackUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  return parsed.protocol === `${OAUTH_SCHEME}:` && parsed.host.toLowerCase() === 'oauth' && parsed.pathname === '/callback';
}

/** Finishes a sign-in from a callback link; false when the link is something else. */
export async function handleOAuthDeepLink(url: string): Promise<boolean> {
  if (!isOAuthCallbackUrl(url)) return false;
  if (handled.has(url)) return true;
  handled.add(url);
  oauthCallbackError.set('');
  try {
    // The listener starts with every window; the sign-in code comes with the first callback.
    const { completeSignIn } = await import('./signin');
    await completeSignIn(new URL(url).searchParams);
  } catch (err) {
    const message = err instanceof Error ? err.message : '';
    oauthCallbackError.set(message || 'Sign-in failed');
  }
  return true;
}

function deliver(urls: readonly string[]): void {
  for (const url of urls) {
    void handleOAuthDeepLink(url).catch((err) => console.warn('[oauth] callback failed:', err));
  }
}

/** Listens for callback links on native platforms; answers the function that stops listening. */
export function listenForOAuthDeepLinks(): () => void {
  if (detectPlatform().platform === 'Web') return () => {};
  let stopped = false;
  let unlisten: (() => Promise<void>) | null = null;

  void (async () => {
    try {
      const stop = await onDeepLink(deliver);
      if (stopped) void stop().catch(() => undefined);
      else unlisten = stop;
    } catch (err) {
      console.warn('[oauth] deep-link callback unavailable:', err);
    }
    if (stopped) return;
    try {
      deliver((await deepLinkGetCurrent()) ?? []);
    } catch (err) {
      console.warn('[oauth] no launch deep link:', err);
    }
  })();

  return () => {
    stopped = true;
    const stop = unlisten;
    unlisten = null;
    if (stop) void stop().catch(() => undefined);
  };
}

/** Forgets the links handled so far (tests start every case from a fresh run). */
export function resetHandledDeepLinks(): void {
  handled.clear();
  oauthCallbackError.set('');
}
