// The authorization-code flow with PKCE against the authentication server:
// starting it (verifier, challenge, state, the pending flow) and reading the
// callback (checks and the code exchange).
import { detectPlatform } from '../../bridge';
import { config } from '../../config';
import { authBase } from '../refresh';
import { OAUTH_SCHEME } from './scheme';

export const OAUTH_FLOW_PREFIX = 'oauth:flow:';
/** How long a pending flow may wait for its callback: 10 minutes. */
export const OAUTH_FLOW_LIFETIME_MS = 600000;
export { OAUTH_SCHEME };
export const NATIVE_REDIRECT_URI = `${OAUTH_SCHEME}://oauth/callback`;
export const OAUTH_SCOPE = 'openid profile';

/** What is kept between the start of a sign-in and its callback. */
export interface PendingFlow {
  verifier: string;
  next: string | null;
  createdAt: number;
}

export interface AuthorizationStart {
  url: string;
  state: string;
}

export interface AuthorizationResult {
  accessToken: string;
  refreshToken: string;
  next: string | null;
}

/** Callback parameters, as the page's query or a deep link's query. */
export type CallbackParams = URLSearchParams | Record<string, string | null | undefined>;

function nativePlatform(): boolean {
  return detectPlatform().platform !== 'Web';
}

/** Native hosts keep flows across the trip to the browser; the web keeps one set per tab. */
function flowStorage(): Storage {
  return nativePlatform() ? localStorage : sessionStorage;
}

export function redirectUri(): string {
  return nativePlatform() ? NATIVE_REDIRECT_URI : `${window.location.origin}/auth/callback`;
}

function base64url(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomText(byteCount: number): string {
  const bytes = new Uint8Array(byteCount);
  crypto.getRandomValues(bytes);
  return base64url(bytes);
}

/** base64url of the SHA-256 digest of the verifier (method S256). */
export async function codeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64url(new Uint8Array(digest));
}

function readFlow(raw: string | null): PendingFlow | null {
  if (!raw) return null;
  try {
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
    const v = value as Record<string, unknown>;
    if (typeof v.verifier !== 'string' || v.verifier === '') return null;
    return {
      verifier: v.verifier,
      next: typeof v.next === 'string' ? v.next : null,
      createdAt: typeof v.createdAt === 'number' && Number.isFinite(v.createdAt) ? v.createdAt : NaN,
    };
  } catch {
    return null;
  }
}

function flowKeys(store: Storage): string[] {
  const keys: string[] = [];
  for (let i = 0; i < store.length; i += 1) {
    const key = store.key(i);
    if (key && key.startsWith(OAUTH_FLOW_PREFIX)) keys.push(key);
  }
  return keys;
}

function expired(flow: PendingFlow | null, now: number): boolean {
  return !flow || !Number.isFinite(flow.createdAt) || now - flow.createdAt > OAUTH_FLOW_LIFETIME_MS;
}

/**
 * Native hosts allow one sign-in at a time, so every earlier flow goes; tabs
 * of the web may run their own, so only the dead ones go there.
 */
function purgeStaleFlows(store: Storage, native: boolean, now: number): void {
  for (const key of flowKeys(store)) {
    if (native || expired(readFlow(store.getItem(key)), now)) store.removeItem(key);
  }
}

/** Creates and stores a pending flow and answers the authorize URL to send the user to. */
export async function startAuthorization(next?: string | null): Promise<AuthorizationStart> {
  const verifier = randomText(32);
  const challenge = await codeChallenge(verifier);
  const state = randomText(24);

  const native = nativePlatform();
  const store = flowStorage();
  const now = Date.now();
  purgeStaleFlows(store, native, now);
  const flow: PendingFlow = { verifier, next: next ?? null, createdAt: now };
  store.setItem(`${OAUTH_FLOW_PREFIX}${state}`, JSON.stringify(flow));

  const query = new URLSearchParams();
  query.set('response_type', 'code');
  query.set('client_id', config.oauthClientId);
  query.set('redirect_uri', redirectUri());
  query.set('state', state);
  query.set('scope', OAUTH_SCOPE);
  query.set('code_challenge', challenge);
  query.set('code_challenge_method', 'S256');
  return { url: `${authBase()}/oauth/authorize?${query.toString()}`, state };
}

function param(params: CallbackParams, name: string): string | null {
  const value = params instanceof URLSearchParams ? params.get(name) : params[name];
  return typeof value === 'string' && value !== '' ? value : null;
}

async function readJson(res: Response): Promise<Record<string, unknown>> {
  try {
    const value: unknown = JSON.parse(await res.text());
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** Checks the callback against its pending flow and exchanges the code. Throws the text to show. */
export async function handleAuthorizationCallback(params: CallbackParams): Promise<AuthorizationResult> {
  const error = param(params, 'error');
  if (error) {
    const description = param(params, 'error_description');
    throw new Error(`Authorization failed: ${error}${description ? ` — ${description}` : ''}`);
  }
  const code = param(params, 'code');
  const state = param(params, 'state');
  if (!code || !state) throw new Error('Missing code or state on callback URL');

  // Removed before anything else so a flow can serve one callback at most.
  const store = flowStorage();
  const key = `${OAUTH_FLOW_PREFIX}${state}`;
  const flow = readFlow(store.getItem(key));
  store.removeItem(key);
  if (!flow) throw new Error('Login state expired or unknown — please try again');
  if (nativePlatform() && expired(flow, Date.now())) throw new Error('Login took too long — please try again');

  const form = new URLSearchParams();
  form.set('grant_type', 'authorization_code');
  form.set('code', code);
  form.set('redirect_uri', redirectUri());
  form.set('client_id', config.oauthClientId);
  form.set('code_verifier', flow.verifier);
  const res = await fetch(`${authBase()}/oauth/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'application/json' },
    body: form.toString(),
  });
  const body = await readJson(res);
  if (!res.ok) {
    throw new Error(nonEmptyText(body.error_description) ?? nonEmptyText(body.error) ?? `Token exchange failed (${res.status})`);
  }
  const accessToken = nonEmptyText(body.access_token);
  const refreshToken = nonEmptyText(body.refresh_token);
  // A success without both tokens cannot start a session.
  if (!accessToken || !refreshToken) throw new Error(`Token exchange failed (${res.status})`);
  return { accessToken, refreshToken, next: flow.next };
}
