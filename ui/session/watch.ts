// On the web the server-side session can end without this page knowing (a
// sign-out elsewhere, an expired cookie); the watch notices it. The desktop
// and mobile hosts never run it.
import { detectPlatform } from '../bridge/platform';
import { discard } from './discard';
import { authBase, forceSignOut, refreshAccessToken, RefreshRejectedError } from './refresh';
import { clearSession, getAccessToken, getOrganizationToken } from './store';

export const SESSION_CHECK_INTERVAL_MS = 60000;

/** One check: only an answer of exactly 401, with a refused renewal, ends the session. */
export async function checkSession(): Promise<void> {
  if (!getAccessToken() && !getOrganizationToken()) return;
  // The token the check goes out with: a renewal answered later must not refresh again.
  const seen = getAccessToken();
  let status: number;
  try {
    const res = await fetch(`${authBase()}/api/auth/session`, { credentials: 'include', cache: 'no-store' });
    status = res.status;
    discard(res);
  } catch {
    return;
  }
  if (status !== 401) return;
  // The check goes by the access token's cookie, which lapses long before the session does:
  // the session has ended only when it cannot be renewed either.
  try {
    await refreshAccessToken(seen);
    return;
  } catch (error) {
    if (!(error instanceof RefreshRejectedError)) return;
  }
  clearSession();
  await forceSignOut();
}

/** Starts the watch (web only): now, every 60 s and whenever the page becomes visible. Answers the stop. */
export function startSessionWatch(): () => void {
  if (detectPlatform().platform !== 'Web') return () => undefined;
  const run = () => {
    void checkSession();
  };
  const onVisibility = () => {
    if (document.visibilityState === 'visible') run();
  };
  run();
  const timer = setInterval(run, SESSION_CHECK_INTERVAL_MS);
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    clearInterval(timer);
    document.removeEventListener('visibilitychange', onVisibility);
  };
}
