// Requests that do not go through apiFetch, each repeating only part of its
// recovery: the conversation's multipart upload and the WhatsApp webhook
// administration. Also the detached sends that must survive leaving the page.
import { currentBearer, mintOrganizationToken } from './client';
import { organizationOf, tenantUrl, type RequestOptions } from './family';
import { forceSignOut, refreshAccessToken, RefreshRejectedError } from './refresh';
import { clearOrganizationToken, getAccessToken, getOrganizationToken, getTokens } from './store';

/**
 * Sends a request that survives the page being left (sign-out, device
 * removal, availability sign-out); its answer and failure are ignored.
 */
export function sendDetached(url: string, init: RequestInit = {}): void {
  try {
    fetch(url, { ...init, keepalive: true }).catch(() => undefined);
  } catch {
    // a refused request changes nothing: the caller has moved on
  }
}

function bearerHeaders(extra: HeadersInit | undefined, bearer: string | null): Headers {
  const h = new Headers({ Accept: 'application/json' });
  new Headers(extra).forEach((value, name) => h.set(name, value));
  if (bearer) h.set('Authorization', `Bearer ${bearer}`);
  return h;
}

/**
 * POST "{server_url}/api/chat/{ticket}/upload" with a multipart form (the
 * `content` part and one `attachments` part per file), with the bearer the
 * request client would choose. On 401 with a refresh token: refresh, drop and
 * re-mint the organization token, repeat once; on 403 without an
 * organization token: mint one and repeat once.
 */
export async function chatUploadRequest(nickname: string, ticketId: string, form: FormData, opts: RequestOptions = {}): Promise<Response> {
  const record = organizationOf(nickname);
  const url = tenantUrl(record, `/api/chat/${encodeURIComponent(ticketId)}/upload`);
  const send = (bearer: string | null) =>
    fetch(url, { method: 'POST', body: form, headers: bearerHeaders(opts.headers, bearer), signal: opts.signal });

  const seen = getTokens()?.accessToken ?? null;
  const first = await send(currentBearer() || null);

  if (first.status === 401 && getTokens()) {
    let fresh: string;
    try {
      fresh = await refreshAccessToken(seen);
    } catch (err) {
      if (err instanceof RefreshRejectedError) void forceSignOut();
      return first;
    }
    clearOrganizationToken();
    const minted = await mintOrganizationToken(fresh, nickname);
    return send(minted ?? fresh);
  }
  if (first.status === 403 && !getOrganizationToken()) {
    const minted = await mintOrganizationToken(undefined, nickname);
    if (minted) return send(minted);
  }
  return first;
}

export type WhatsAppWebhookCall = { kind: 'status' } | { kind: 'subscribe' } | { kind: 'events'; limit?: number };

/**
 * The WhatsApp webhook administration on the nickname's server: the status
 * (GET), subscribing (POST "/subscribe") and the recent messages (GET
 * "/events?limit={n}", 20 by default). The access token is the bearer, never
 * the organization token; a 401 with a refresh token is refreshed and repeated once.
 */
export async function whatsappWebhookRequest(nickname: string, call: WhatsAppWebhookCall, opts: RequestOptions = {}): Promise<Response> {
  const record = organizationOf(nickname);
  const base = tenantUrl(record, '/api/admin/whatsapp/webhook');
  let url = base;
  let method = 'GET';
  if (call.kind === 'subscribe') {
    url = `${base}/subscribe`;
    method = 'POST';
  } else if (call.kind === 'events') {
    url = `${base}/events?limit=${encodeURIComponent(String(call.limit ?? 20))}`;
  }
  const send = (bearer: string | null) => fetch(url, { method, headers: bearerHeaders(opts.headers, bearer), signal: opts.signal });

  const seen = getAccessToken();
  const first = await send(seen);
  if (first.status !== 401 || !getTokens()) return first;
  let fresh: string;
  try {
    fresh = await refreshAccessToken(seen);
  } catch (err) {
    if (err instanceof RefreshRejectedError) void forceSignOut();
    return first;
  }
  return send(fresh);
}
