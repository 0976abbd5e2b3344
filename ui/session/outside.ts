// Requests that do not go through apiFetch, each with its own part of the
// recovery: the conversation's multipart upload and the WhatsApp webhook
// administration. Also the detached sends that must survive leaving the page.
import { currentBearer, mintOrganizationToken } from './client';
import { organizationOf, tenantUrl, type RequestOptions } from './family';
import { sendWithRecovery } from './recover';
import { getAccessToken, getTokens } from './store';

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
  const send = (bearer: string | null) => fetch(url, { method: 'POST', body: form, headers: bearerHeaders(opts.headers, bearer), signal: opts.signal });

  return sendWithRecovery(send, {
    seen: getTokens()?.accessToken ?? null,
    bearer: currentBearer() || null,
    organization: { mint: (access) => mintOrganizationToken(access, nickname) },
    refreshFailure: 'sign-out',
  });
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

  return sendWithRecovery(send, { seen: getAccessToken(), refreshFailure: 'sign-out' });
}
