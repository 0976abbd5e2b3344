// Finishing a sign-in: the tokens, the user's profile, and the organization
// to open.
import { readOrganizationDirectory } from '../../shell/organizations';
import { authFetch } from '../client';
import { dataOf, readBody } from '../envelope';
import { goTo } from '../navigate';
import { clearOrganizationToken, saveOrganization, setUser, storeTokens } from '../store';
import type { OrganizationRecord, UserRecord } from '../wire';
import { handleAuthorizationCallback, type CallbackParams } from './flow';
import { readText } from '../read';

export type SignInProgress = (text: string) => void;

/**
 * `next` when it is a path of this application, else null. Two leading
 * slashes (or a slash and a backslash, which browsers read the same way)
 * would name another site.
 */
export function safeNextPath(next: string | null | undefined): string | null {
  if (typeof next !== 'string' || !next.startsWith('/')) return null;
  if (next.startsWith('//') || next.startsWith('/\\')) return null;
  // Control characters are dropped by URL parsing and could hide a second slash.
  for (let i = 0; i < next.length; i += 1) {
    const c = next.charCodeAt(i);
    if (c < 0x20 || c === 0x7f) return null;
  }
  try {
    const base = window.location.origin;
    if (new URL(next, base).origin !== new URL(base).origin) return null;
  } catch {
    return null;
  }
  return next;
}

function dashboardOf(record: OrganizationRecord): string {
  return `/${encodeURIComponent(record.nick_name)}/dashboard`;
}

/** Stores the record and opens `next`, or the organization's dashboard. */
export async function enterOrganization(record: OrganizationRecord, next?: string | null): Promise<void> {
  saveOrganization(record);
  await goTo(safeNextPath(next) ?? dashboardOf(record), true);
}

/** The user record kept after sign-in, from the profile answer. */
export function userRecordOf(data: unknown): UserRecord | null {
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return null;
  const d = data as Record<string, unknown>;
  return {
    id: readText(d.id),
    first_name: readText(d.first_name),
    last_name: readText(d.last_name),
    username: readText(d.username),
    email: readText(d.email),
  };
}

async function loadUser(): Promise<void> {
  try {
    const res = await authFetch('/api/auth/user', { method: 'GET' });
    if (!res.ok) {
      console.warn(`[oauth] the profile request answered ${res.status}`);
      return;
    }
    const user = userRecordOf(dataOf(await readBody(res)));
    if (user) setUser(user);
  } catch (err) {
    // Signing in goes on without a profile; the start page loads it later.
    console.warn('[oauth] the profile could not be loaded:', err);
  }
}

async function firstOrganization(): Promise<OrganizationRecord | null> {
  try {
    const list = await readOrganizationDirectory();
    return list[0] ?? null;
  } catch (err) {
    console.warn('[oauth] the organization directory could not be read:', err);
    return null;
  }
}

/** Runs the whole return from the authorization page; throws the text of a failed step. */
export async function completeSignIn(params: CallbackParams, progress?: SignInProgress): Promise<void> {
  const result = await handleAuthorizationCallback(params);
  storeTokens(result.accessToken, result.refreshToken);
  // An organization token left from an earlier session was minted for another access token.
  clearOrganizationToken();

  progress?.('Loading your profile…');
  await loadUser();

  progress?.('Choosing your workspace…');
  const organization = await firstOrganization();
  // An entry without a nickname has no workspace route; treat it like none.
  if (!organization || !organization.nick_name) {
    await goTo('/organization/create', true);
    return;
  }
  await enterOrganization(organization, result.next);
}
