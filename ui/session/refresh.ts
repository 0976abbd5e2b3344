// Renewing the access token at the authentication server, and the forced
// sign-out that follows a refused renewal.
import { config } from '../config';
import { currentPath, goTo } from './navigate';
import { clearOrganizationToken, clearSession, getAccessToken, getRefreshToken, storeTokens } from './store';
import type { RefreshRequest, TokenPairResponse } from './wire';

/** The session cannot be renewed: no refresh token, or the server refused it. */
export class RefreshRejectedError extends Error {
  constructor(message: 'no refresh token' | 'refresh rejected') {
    super(message);
    this.name = 'RefreshRejectedError';
  }
}

/** The renewal failed for a reason that does not end the session. */
export class RefreshTransientError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'RefreshTransientError';
  }
}

/** Base URL of the authentication server, without a trailing slash. */
export function authBase(): string {
  return config.authServerUrl.replace(/\/+$/, '');
}

/**
 * Runs `work` while holding the origin-wide refresh lock, so that only one tab (or window) of the
 * origin refreshes at a time: the refresh token rotates on every use and the server ends the
 * session when a spent one comes back.
 */
export type RefreshLock = <T>(work: () => Promise<T>) => Promise<T>;

const REFRESH_LOCK_NAME = 'tavrix:token-refresh';

/** The Web Locks API's exclusive lock of the origin, where the page has it. */
export function originRefreshLock(): RefreshLock | null {
  const locks = typeof navigator === 'undefined' ? undefined : (navigator as Navigator & { locks?: LockManager }).locks;
  if (!locks || typeof locks.request !== 'function') return null;
  return (work) => locks.request(REFRESH_LOCK_NAME, { mode: 'exclusive' }, work) as ReturnType<typeof work>;
}

/**
 * A refresher for one page. `seen` is the access token the caller used: when a different one is
 * stored, someone else already refreshed and it is returned without a request. All callers of
 * the page arriving while a refresh runs share it; across pages the lock serialises them, and a
 * page that waited adopts the tokens the holder stored.
 */
export function createRefresher(lockOf: () => RefreshLock | null = originRefreshLock): (seen?: string | null) => Promise<string> {
  let running: Promise<string> | null = null;
  return (seen) => {
    if (seen != null) {
      const stored = getAccessToken();
      if (stored && stored !== seen) return Promise.resolve(stored);
    }
    if (running) return running;
    const flight = refreshUnderLock(lockOf()).finally(() => {
      if (running === flight) running = null;
    });
    running = flight;
    return flight;
  };
}

async function refreshUnderLock(lock: RefreshLock | null): Promise<string> {
  const asked = getRefreshToken();
  if (!asked) throw new RefreshRejectedError('no refresh token');
  if (!lock) return runRefresh();
  return lock(async () => {
    // While this page waited, the holder may have rotated the tokens: adopt them.
    const now = getRefreshToken();
    const access = getAccessToken();
    if (now && now !== asked && access) return access;
    return runRefresh();
  });
}

/** Returns a fresh access token; see `createRefresher`. Throws one of the two refresh error kinds. */
export const refreshAccessToken = createRefresher();

function nonEmpty(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

async function runRefresh(): Promise<string> {
  const sent = getRefreshToken();
  if (!sent) throw new RefreshRejectedError('no refresh token');
  const body: RefreshRequest = { refresh_token: sent };
  let res: Response;
  try {
    res = await fetch(`${authBase()}/api/auth/refresh`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      credentials: 'include',
      body: JSON.stringify(body),
    });
  } catch {
    throw new RefreshTransientError('network');
  }
  if (res.ok) {
    let answer: Partial<TokenPairResponse> | null = null;
    try {
      answer = (await res.json()) as Partial<TokenPairResponse> | null;
    } catch {
      answer = null;
    }
    if (!answer || !nonEmpty(answer.access_token) || !nonEmpty(answer.refresh_token)) {
      throw new RefreshTransientError('malformed refresh response');
    }
    storeTokens(answer.access_token, answer.refresh_token);
    // An organization token was minted with the old access token.
    clearOrganizationToken();
    return answer.access_token;
  }
  if (res.status === 401 || res.status === 403) {
    // Another window may have rotated the refresh token first: the one sent
    // was then already spent, and the other window's tokens are in storage.
    const now = getRefreshToken();
    const access = getAccessToken();
    if (now && now !== sent && access) return access;
    throw new RefreshRejectedError('refresh rejected');
  }
  throw new RefreshTransientError(`refresh failed with ${res.status}`);
}

let forcing = false;

function atSignIn(path: string): boolean {
  return path === '/login' || path.startsWith('/login') || path.startsWith('/otp') || path.startsWith('/signup');
}

/** Ends the session after a refused refresh and goes to "/login" (not when already signing in). */
export async function forceSignOut(): Promise<void> {
  if (forcing) return;
  if (atSignIn(currentPath())) return;
  forcing = true;
  try {
    clearSession();
    await goTo('/login');
  } catch (err) {
    console.warn('[session] navigation to sign-in failed:', err);
  } finally {
    forcing = false;
  }
}
