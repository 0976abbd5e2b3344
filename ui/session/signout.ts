// The user's "Log out". The push-device removal and the availability
// sign-out belong to their own modules, which plug in here; their requests are
// detached so that they survive the page change.
import { config } from '../config';
import { currentBearer } from './client';
import { goTo } from './navigate';
import { sendDetached } from './outside';
import { authBase } from './refresh';
import { clearSession, getAccessToken, getOrganizationToken, getRefreshToken } from './store';

/** What a step may need of the session that is about to end. */
export interface SignOutContext {
  /** The bearer `currentBearer` chose before the session was cleared ("" when none). */
  bearer: string;
  accessToken: string | null;
  organizationToken: string | null;
}

/**
 * A step run at sign-out before the session is cleared. It should start its
 * request(s) detached and not hold the sign-out up: its promise is not awaited.
 */
export type SignOutStep = (context: SignOutContext) => void | Promise<unknown>;

/** Steps with a fixed place: the push device goes first, then the availability. */
export const SIGN_OUT_STEP_ORDER = ['push', 'availability'] as const;
export type KnownSignOutStep = (typeof SIGN_OUT_STEP_ORDER)[number];

const steps = new Map<string, SignOutStep>();

/** Plugs a step into the sign-out; a second registration under the same name replaces the first. Answers the removal. */
export function registerSignOutStep(name: KnownSignOutStep | (string & {}), step: SignOutStep): () => void {
  steps.set(name, step);
  return () => {
    if (steps.get(name) === step) steps.delete(name);
  };
}

function orderedSteps(): [string, SignOutStep][] {
  const known: string[] = [...SIGN_OUT_STEP_ORDER];
  const first = known.filter((n) => steps.has(n)).map((n): [string, SignOutStep] => [n, steps.get(n)!]);
  const rest = [...steps.entries()].filter(([n]) => !known.includes(n));
  return [...first, ...rest];
}

function runSteps(context: SignOutContext): void {
  for (const [name, step] of orderedSteps()) {
    try {
      const result = step(context);
      if (result && typeof (result as Promise<unknown>).catch === 'function') {
        (result as Promise<unknown>).catch((err) => console.warn(`[session] sign-out step ${name} failed:`, err));
      }
    } catch (err) {
      console.warn(`[session] sign-out step ${name} failed:`, err);
    }
  }
}

/** Signs the user out: plug-in steps, local session, server-side logout, then "/". */
export async function signOut(): Promise<void> {
  const refreshToken = getRefreshToken();
  runSteps({ bearer: currentBearer(), accessToken: getAccessToken(), organizationToken: getOrganizationToken() });
  clearSession();

  const form = new URLSearchParams({ client_id: config.oauthClientId });
  if (refreshToken) form.set('refresh_token', refreshToken);
  sendDetached(`${authBase()}/oauth/logout`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    credentials: 'include',
    redirect: 'manual',
    body: form.toString(),
  });

  try {
    await goTo('/', true);
  } catch (err) {
    console.warn('[session] navigation after sign-out failed:', err);
  }
}
