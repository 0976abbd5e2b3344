// Choosing the organization to open from the start page, the way to sign-in
// on each platform, and the start page's user summary.
import { isNative } from '../bridge';
import { config } from '../config';
import { accessTokenClaims, authFetch, getTokens, getUser, isSignedIn, saveOrganization, setUser, stringOnly } from '../session';
import type { OrganizationRecord, UserRecord } from '../session';
import { requestProfile } from '../session/oauth';
import { directoryList } from '../shell/organizations';
import { navigateTo } from '../shell/navigation';

export { switchOrganization } from '../shell/organizations';

const ORGANIZATION_SUFFIX = '_organization';

export interface UserSummary {
  name: string;
  email: string;
  avatar: string;
}

/** The summary of the stored user, else of the access token's claims; null when signed out. */
export function userSummary(): UserSummary | null {
  if (!getTokens()) return null;
  const user = getUser() as (UserRecord & { name?: unknown }) | null;
  if (user) {
    const name = `${stringOnly(user.first_name)} ${stringOnly(user.last_name)}`.trim() || stringOnly(user.username) || stringOnly(user.name);
    const email = stringOnly(user.email);
    if (name || email) return { name: name || email, email, avatar: stringOnly(user.avatar_url) };
  }
  const claims = accessTokenClaims();
  const name = stringOnly(claims?.username) || stringOnly(claims?.name) || stringOnly(claims?.email);
  return name ? { name, email: stringOnly(claims?.email), avatar: '' } : null;
}

/**
 * Reloads the profile into the stored user record and answers the summary.
 * Null when signed out, including when the session could not be renewed.
 */
export async function refreshProfile(): Promise<UserSummary | null> {
  if (!isSignedIn()) return null;
  const answer = await requestProfile();
  if (answer.kind === 'signed-out') return null;
  if (answer.kind === 'failed') return userSummary();
  const data = answer.data;
  if (typeof data === 'object' && data !== null && !Array.isArray(data)) {
    const d = data as Record<string, unknown>;
    const stored = getUser();
    setUser({
      ...(stored ?? {}),
      id: typeof d.id === 'number' ? String(d.id) : stringOnly(d.id),
      first_name: stringOnly(d.first_name),
      last_name: stringOnly(d.last_name),
      username: stringOnly(d.username),
      email: stringOnly(d.email),
      avatar_url: stringOnly(d.avatar_url),
    });
  }
  return userSummary();
}

/** Leaves for sign-in: the maker's web sign-in page in a browser, "/login" inside the host. */
export async function goToSignIn(): Promise<void> {
  if (isNative()) {
    await navigateTo('/login');
    return;
  }
  const back = `${window.location.origin}/login`;
  window.location.assign(`${config.siteUrl.replace(/\/+$/, '')}/signin.html?next=${encodeURIComponent(back)}`);
}

/** The id of the first organization record found in local storage, in the storage's own order. */
export function storedOrganizationId(): string | null {
  for (let i = 0; i < localStorage.length; i += 1) {
    const key = localStorage.key(i);
    if (!key || !key.endsWith(ORGANIZATION_SUFFIX)) continue;
    try {
      const value: unknown = JSON.parse(localStorage.getItem(key) ?? '');
      const id = (value as { id?: unknown } | null)?.id;
      return typeof id === 'string' || typeof id === 'number' ? String(id) : null;
    } catch {
      return null;
    }
  }
  return null;
}

/** Opens the dashboard of the organization used on this device before, else of the first one. */
export async function openDashboard(): Promise<void> {
  try {
    if (!isSignedIn()) {
      await goToSignIn();
      return;
    }
    const res = await authFetch(`/api/organization/app/${encodeURIComponent(config.appId)}`, { method: 'GET' });
    // A refused renewal has already ended the session and gone to sign-in.
    if (!res.ok && !isSignedIn()) return;
    let list: OrganizationRecord[] = [];
    if (res.ok) {
      let body: unknown = {};
      try {
        body = await res.json();
      } catch {
        // not JSON: no organizations
      }
      list = directoryList(body);
    }
    if (list.length === 0) {
      await navigateTo('/organization/create');
      return;
    }
    const storedId = storedOrganizationId();
    const chosen = (storedId !== null ? list.find((o) => String(o.id) === storedId) : undefined) ?? list[0];
    if (!chosen.nick_name) {
      await navigateTo('/organization/create');
      return;
    }
    saveOrganization(chosen);
    await navigateTo(`/${encodeURIComponent(chosen.nick_name)}/dashboard`);
  } catch (err) {
    console.warn('Could not open the dashboard:', err);
    await goToSignIn().catch((again) => console.warn('Could not open sign-in:', again));
  }
}
