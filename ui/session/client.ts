// The request client of the tenant servers and of the authentication server.
// It picks the bearer of each request (the organization token, else the
// access token), retries a request once after a refresh (401) or with a
// freshly minted organization token (403), and keeps bursts of such answers
// down to one refresh and one minting.
import { tokenBelongsToOtherOrganization } from './claims';
import { currentPath } from './navigate';
import { readTrimmed } from './read';
import { sendWithRecovery } from './recover';
import { authBase, forceSignOut, RefreshRejectedError } from './refresh';
import { clearOrganizationToken, getAccessToken, getOrganization, getOrganizationToken, getTokens, storeOrganizationToken } from './store';
import type { OrganizationRecord, ValidateUserDetailsResponse } from './wire';

/** The nickname of the current route: its first path segment. */
export function currentNickname(): string | null {
  const first = currentPath().split('/').filter(Boolean)[0];
  if (!first) return null;
  try {
    return decodeURIComponent(first);
  } catch {
    return first;
  }
}

/** The stored record of the current route's nickname. */
export function currentOrganization(): OrganizationRecord | null {
  return getOrganization(currentNickname());
}

function idText(value: unknown): string | null {
  return readTrimmed(value) || null;
}

/**
 * The organization a tenant request is about: its `organization_id` query
 * parameter when present, else the current route's organization.
 */
export function requestOrganizationId(url: string): string | null {
  try {
    const base = typeof location === 'undefined' ? 'http://localhost/' : location.href;
    const fromQuery = new URL(url, base).searchParams.get('organization_id')?.trim();
    if (fromQuery) return fromQuery;
  } catch {
    // not a URL: fall back to the route
  }
  return idText(currentOrganization()?.id);
}

/** The bearer for requests made outside the wrappers. */
export function currentBearer(): string {
  const orgToken = getOrganizationToken();
  if (orgToken && !tokenBelongsToOtherOrganization(orgToken, idText(currentOrganization()?.id))) return orgToken;
  return getAccessToken() ?? '';
}

function isFormData(body: unknown): boolean {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

function withBearer(init: RequestInit, headers: Headers, bearer: string | null): RequestInit {
  const h = new Headers(headers);
  if (bearer) h.set('Authorization', `Bearer ${bearer}`);
  return { ...init, headers: h };
}

function tenantHeaders(init: RequestInit): Headers {
  const h = new Headers({ 'Content-Type': 'application/json', Accept: 'application/json' });
  new Headers(init.headers).forEach((value, name) => h.set(name, value));
  // The browser sets the multipart boundary itself.
  if (isFormData(init.body)) h.delete('Content-Type');
  return h;
}

/** Every tenant request. Never throws for HTTP statuses; network errors and aborts propagate. */
export async function apiFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const headers = tenantHeaders(init);
  const organizationId = requestOrganizationId(url);

  const stored = getOrganizationToken();
  if (stored && tokenBelongsToOtherOrganization(stored, organizationId)) clearOrganizationToken();

  // The access token this request goes out with: a refresh started by its
  // 401 can then tell whether another caller has refreshed in the meantime.
  const seen = getTokens()?.accessToken ?? null;
  const orgToken = getOrganizationToken();
  return sendWithRecovery((bearer) => fetch(url, withBearer(init, headers, bearer)), {
    seen,
    bearer: orgToken ?? seen,
    organization: {
      mint: (access) => mintOrganizationToken(access),
      organizationId,
      // A refused organization token says nothing about the access token: another tab may have
      // renewed that already (its renewal can reach this tab's storage before its new organization
      // token does). Minting with the access token held now renews it only if it is refused too.
      remintRefused: orgToken,
    },
    refreshFailure: 'sign-out',
  });
}

/** Every account request to the authentication server; `path` is appended to its base URL. */
export async function authFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const headers = new Headers({ Accept: 'application/json' });
  if (!isFormData(init.body)) headers.set('Content-Type', 'application/json');
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  const url = `${authBase()}${path.startsWith('/') ? path : `/${path}`}`;
  const request: RequestInit = { credentials: 'include', ...init };

  // The organization token is never sent to the authentication server.
  return sendWithRecovery((bearer) => fetch(url, withBearer(request, headers, bearer)), {
    seen: getTokens()?.accessToken ?? null,
    refreshFailure: 'sign-out',
  });
}

export interface ValidateUserDetailsResult {
  status: number;
  /** The parsed answer; null when it was not JSON. */
  body: Partial<ValidateUserDetailsResponse> | Record<string, unknown> | null;
}

const validating = new Map<string, Promise<ValidateUserDetailsResult>>();

function trimBase(url: string): string {
  return url.replace(/\/+$/, '');
}

async function readJsonOrNull(res: Response): Promise<Record<string, unknown> | null> {
  try {
    const value: unknown = await res.json();
    return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/**
 * Asks the record's tenant server for an organization token and stores it.
 * Concurrent callers for one organization share a single request. A refused
 * refresh inside propagates as RefreshRejectedError.
 */
export function validateUserDetails(record: Pick<OrganizationRecord, 'id' | 'server_url'>, accessToken?: string | null): Promise<ValidateUserDetailsResult> {
  const key = String(record.id);
  const running = validating.get(key);
  if (running) return running;
  const flight = (async (): Promise<ValidateUserDetailsResult> => {
    const access = accessToken || getAccessToken();
    if (!access) return { status: 401, body: null };
    const url = `${trimBase(record.server_url)}/api/auth/validate-user-details?organization_id=${encodeURIComponent(key)}`;
    const send = (bearer: string | null) => fetch(url, { headers: { Accept: 'application/json', Authorization: `Bearer ${bearer ?? ''}` } });
    const res = await sendWithRecovery(send, { seen: access, refreshFailure: 'throw' });
    const body = await readJsonOrNull(res);
    const token = body?.token;
    if (res.ok && typeof token === 'string' && token !== '') storeOrganizationToken(token);
    return { status: res.status, body };
  })().finally(() => {
    if (validating.get(key) === flight) validating.delete(key);
  });
  validating.set(key, flight);
  return flight;
}

let minting: Promise<string | null> | null = null;

/**
 * Obtains an organization token for the nickname's organization (default: the
 * current route's) with the given access token (default: the stored one).
 * One minting runs at a time; never throws.
 */
export function mintOrganizationToken(accessToken?: string | null, nickname?: string | null): Promise<string | null> {
  if (minting) return minting;
  const flight = (async (): Promise<string | null> => {
    const record = getOrganization(nickname ?? currentNickname());
    if (!record || !record.server_url || idText(record.id) === null) return null;
    const access = accessToken || getAccessToken();
    if (!access) return null;
    try {
      const result = await validateUserDetails(record, access);
      const token = result.body?.token;
      return result.status >= 200 && result.status < 300 && typeof token === 'string' && token !== '' ? token : null;
    } catch {
      return null;
    }
  })().finally(() => {
    if (minting === flight) minting = null;
  });
  minting = flight;
  return flight;
}

const NO_BODY_STATUSES = new Set([101, 204, 205, 304]);

/**
 * Used when switching organizations: mints and stores the organization token
 * of `organizationId` on the tenant server of the nickname's record, and
 * answers the tenant's answer as a response.
 */
export async function validateUserOrganization(nickname: string, organizationId: string): Promise<Response> {
  const record = getOrganization(nickname);
  if (!record || !record.server_url) throw new Error('Organization not found');
  try {
    const result = await validateUserDetails({ id: organizationId, server_url: record.server_url }, getAccessToken());
    const body = NO_BODY_STATUSES.has(result.status) || result.body === null ? null : JSON.stringify(result.body);
    return new Response(body, { status: result.status, headers: { 'Content-Type': 'application/json' } });
  } catch (err) {
    if (err instanceof RefreshRejectedError) {
      void forceSignOut();
      return new Response(null, { status: 401 });
    }
    throw err;
  }
}
