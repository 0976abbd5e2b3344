// The session lives in local storage, shared by every window of the origin:
// the two tokens of the authentication server, the organization token of a
// tenant server, the user's profile and the records of the organizations the
// user has entered. The three tokens are mirrored as cookies so that servers
// of the same site see them too.
import { createStore } from 'zustand/vanilla';
import type { OrganizationRecord, UserRecord } from './wire';

export const ACCESS_TOKEN_KEY = 'access_token';
export const REFRESH_TOKEN_KEY = 'refresh_token';
export const ORGANIZATION_TOKEN_KEY = 'app_access_token';
export const USER_KEY = 'user';
export const PUSH_DEVICE_KEY = 'push_device';
const ORGANIZATION_SUFFIX = '_organization';

/** Lifetime of the token cookies: 30 days. */
export const COOKIE_MAX_AGE_S = 2592000;

// Storage can be missing (a worker, a node test) or refuse writes (quota,
// private modes); the session then behaves as signed out instead of throwing.
function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function read(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch (err) {
    console.warn(`[session] could not store ${key}:`, err);
  }
}

function remove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // nothing stored, nothing to remove
  }
}

function writeCookie(name: string, value: string, maxAge: number): void {
  if (typeof document === 'undefined') return;
  const secure = typeof location !== 'undefined' && location.protocol === 'https:' ? '; Secure' : '';
  document.cookie = `${name}=${encodeURIComponent(value)}; path=/; max-age=${maxAge}; SameSite=Lax${secure}`;
}

function setCookie(name: string, value: string): void {
  writeCookie(name, value, COOKIE_MAX_AGE_S);
}

function expireCookie(name: string): void {
  writeCookie(name, '', 0);
}

/** Stores the authentication server's token pair (the refresh token rotates on every refresh). */
export function storeTokens(accessToken: string, refreshToken: string): void {
  write(ACCESS_TOKEN_KEY, accessToken);
  write(REFRESH_TOKEN_KEY, refreshToken);
  setCookie(ACCESS_TOKEN_KEY, accessToken);
  setCookie(REFRESH_TOKEN_KEY, refreshToken);
}

/** Stores the organization token issued by a tenant server. */
export function storeOrganizationToken(token: string): void {
  write(ORGANIZATION_TOKEN_KEY, token);
  setCookie(ORGANIZATION_TOKEN_KEY, token);
}

export function clearOrganizationToken(): void {
  remove(ORGANIZATION_TOKEN_KEY);
  expireCookie(ORGANIZATION_TOKEN_KEY);
}

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

/** The token pair when both tokens are stored; "a refresh token is stored" means exactly this. */
export function getTokens(): TokenPair | null {
  const accessToken = read(ACCESS_TOKEN_KEY);
  const refreshToken = read(REFRESH_TOKEN_KEY);
  return accessToken && refreshToken ? { accessToken, refreshToken } : null;
}

export function getAccessToken(): string | null {
  return read(ACCESS_TOKEN_KEY) || null;
}

export function getRefreshToken(): string | null {
  return read(REFRESH_TOKEN_KEY) || null;
}

export function getOrganizationToken(): string | null {
  return read(ORGANIZATION_TOKEN_KEY) || null;
}

/** True when both tokens are stored. */
export function isSignedIn(): boolean {
  return getTokens() !== null;
}

/** Ends the local session: tokens, organization token and user go; organization records stay. */
export function clearSession(): void {
  remove(ACCESS_TOKEN_KEY);
  remove(REFRESH_TOKEN_KEY);
  remove(ORGANIZATION_TOKEN_KEY);
  expireCookie(ACCESS_TOKEN_KEY);
  expireCookie(REFRESH_TOKEN_KEY);
  expireCookie(ORGANIZATION_TOKEN_KEY);
  userStore.setState({ user: null });
  // The store writes back only on change; the key must go even if another
  // window wrote it after this one's store last changed.
  remove(USER_KEY);
}

function organizationKey(nickname: string): string {
  return `${nickname}${ORGANIZATION_SUFFIX}`;
}

function isOrganizationRecord(value: unknown): value is OrganizationRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const organizationListeners = new Set<() => void>();

/** Calls `listener` whenever a record is saved in this window; answers the unsubscribe. */
export function subscribeOrganizations(listener: () => void): () => void {
  organizationListeners.add(listener);
  return () => organizationListeners.delete(listener);
}

/** The stored text of a nickname's record: a stable snapshot for `useSyncExternalStore`. */
export function organizationSnapshot(nickname: string): string | null {
  return nickname ? read(organizationKey(nickname)) : null;
}

/** Adds or replaces the record under its nickname. Records are never removed. */
export function saveOrganization(record: OrganizationRecord): void {
  if (!record || !record.nick_name) return;
  write(organizationKey(record.nick_name), JSON.stringify(record));
  for (const listener of [...organizationListeners]) listener();
}

/** The stored record of a nickname, or null. */
export function getOrganization(nickname: string | null | undefined): OrganizationRecord | null {
  if (!nickname) return null;
  const raw = read(organizationKey(nickname));
  if (!raw) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return isOrganizationRecord(value) ? value : null;
  } catch {
    return null;
  }
}

/** Every stored organization record (used to find one by id). */
export function listOrganizations(): OrganizationRecord[] {
  const s = storage();
  if (!s) return [];
  const out: OrganizationRecord[] = [];
  for (let i = 0; i < s.length; i += 1) {
    const key = s.key(i);
    if (!key || !key.endsWith(ORGANIZATION_SUFFIX) || key === ORGANIZATION_SUFFIX) continue;
    const record = getOrganization(key.slice(0, -ORGANIZATION_SUFFIX.length));
    if (record) out.push(record);
  }
  return out;
}

function readStoredUser(): UserRecord | null {
  const raw = read(USER_KEY);
  if (!raw) return null;
  try {
    const value: unknown = JSON.parse(raw);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as UserRecord) : null;
  } catch {
    return null;
  }
}

export interface UserState {
  user: UserRecord | null;
}

/**
 * The shared user store, started from the stored record. Every change writes
 * the whole record back; setting it to null removes the key.
 */
export const userStore = createStore<UserState>(() => ({ user: readStoredUser() }));

userStore.subscribe((state, previous) => {
  if (state.user === previous.user) return;
  if (state.user) write(USER_KEY, JSON.stringify(state.user));
  else remove(USER_KEY);
});

export function getUser(): UserRecord | null {
  return userStore.getState().user;
}

export function setUser(user: UserRecord | null): void {
  userStore.setState({ user });
}

/** Re-reads the stored record (another window may have written it). */
export function reloadUser(): void {
  const stored = readStoredUser();
  if (JSON.stringify(stored) !== JSON.stringify(userStore.getState().user)) userStore.setState({ user: stored });
}

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('storage', (event) => {
    if (event.key === USER_KEY || event.key === null) reloadUser();
  });
}
