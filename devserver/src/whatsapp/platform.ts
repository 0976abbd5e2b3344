// A stand-in for the messaging platform, served by the authentication server
// under "/platform/{version}/…": the webhook subscription of a business account
// (verified against the callback first, as the platform does) and the sending
// of replies. Its state lives in memory, like a remote service devserver can't see into.
import { randomBytes } from 'node:crypto';
import { safeEqual } from '../auth/crypto';
import { bearerOf } from '../auth/tokens';
import type { Ctx } from '../context';
import { json } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { whatsappConfig } from './config';

export const PLATFORM_APP_NAME = 'Tavrix Support';

export interface PlatformReply {
  to: string;
  phoneNumberId: string;
  text: string;
  id: string;
}

interface PlatformState {
  subscriptions: Map<string, { callback: string }>;
  replies: PlatformReply[];
  /** Test switch: the platform refuses every reply. */
  refuseReplies: boolean;
}

const states = new WeakMap<Ctx, PlatformState>();

export function platformState(ctx: Ctx): PlatformState {
  let s = states.get(ctx);
  if (!s) {
    s = { subscriptions: new Map(), replies: [], refuseReplies: false };
    states.set(ctx, s);
  }
  return s;
}

const platformError = (status: number, message: string) => json(status, { error: { message, type: 'OAuthException', code: status } });

function authorized(ctx: Ctx, req: Request): boolean {
  const token = bearerOf(req);
  const expected = whatsappConfig(ctx).accessToken;
  return !!token && !!expected && safeEqual(token, expected);
}

/** Asks `callback` for the verification handshake; true when it echoes the challenge. */
export async function verifyCallback(callback: string, verifyToken: string): Promise<{ ok: true } | { ok: false; reason: string }> {
  const challenge = randomBytes(9).toString('hex');
  let url: URL;
  try {
    url = new URL(callback);
  } catch {
    return { ok: false, reason: 'The callback URL is not a valid address' };
  }
  url.searchParams.set('hub.mode', 'subscribe');
  url.searchParams.set('hub.verify_token', verifyToken);
  url.searchParams.set('hub.challenge', challenge);
  try {
    const res = await fetch(url, { signal: AbortSignal.timeout(5000), redirect: 'manual' });
    const body = (await res.text()).trim();
    if (res.status === 200 && body === challenge) return { ok: true };
    return { ok: false, reason: `The callback URL answered the verification with HTTP ${res.status} and did not echo the challenge` };
  } catch {
    return { ok: false, reason: 'The callback URL could not be reached for verification' };
  }
}

export function registerPlatform(ctx: Ctx, r: Router): void {
  const account = (req: Request) => {
    const waba = req.params.account;
    if (!/^\d{1,30}$/.test(waba)) return null;
    return waba;
  };

  r.get('/platform/:version/:account/subscribed_apps', (req) => {
    if (!authorized(ctx, req)) return platformError(401, 'Invalid OAuth access token.');
    const waba = account(req);
    if (!waba) return platformError(400, 'Unknown business account.');
    const sub = platformState(ctx).subscriptions.get(waba);
    return json(200, { data: sub ? [{ whatsapp_business_api_data: { name: PLATFORM_APP_NAME }, override_callback_uri: sub.callback }] : [] });
  });

  r.post('/platform/:version/:account/subscribed_apps', async (req) => {
    if (!authorized(ctx, req)) return platformError(401, 'Invalid OAuth access token.');
    const waba = account(req);
    if (!waba) return platformError(400, 'Unknown business account.');
    const body = req.jsonOrEmpty() as { override_callback_uri?: unknown; verify_token?: unknown };
    if (typeof body.override_callback_uri !== 'string' || typeof body.verify_token !== 'string')
      return platformError(400, 'override_callback_uri and verify_token are required.');
    const verified = await verifyCallback(body.override_callback_uri, body.verify_token);
    if (!verified.ok) return platformError(400, `${verified.reason}.`);
    platformState(ctx).subscriptions.set(waba, { callback: body.override_callback_uri });
    return json(200, { success: true });
  });

  r.post('/platform/:version/:phone/messages', (req) => {
    if (!authorized(ctx, req)) return platformError(401, 'Invalid OAuth access token.');
    const state = platformState(ctx);
    if (state.refuseReplies) return platformError(400, 'Message failed to send because more than 24 hours have passed since the customer last replied.');
    const body = req.jsonOrEmpty() as { to?: unknown; text?: { body?: unknown } };
    if (typeof body.to !== 'string' || !/^\d{6,15}$/.test(body.to) || typeof body.text?.body !== 'string' || body.text.body === '')
      return platformError(400, 'A recipient (to) and a text body are required.');
    const id = `wamid.${randomBytes(12).toString('hex')}`;
    state.replies.push({ to: body.to, phoneNumberId: req.params.phone, text: body.text.body, id });
    return json(200, { messaging_product: 'whatsapp', contacts: [{ input: body.to, wa_id: body.to }], messages: [{ id }] });
  });
}
