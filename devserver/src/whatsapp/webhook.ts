// The tenant server's side of the messaging channel: the webhook the platform
// calls (verification handshake and signed deliveries) and the administration
// endpoints of platform administrators (status, subscribe, recent messages).
import { createHmac, timingSafeEqual } from 'node:crypto';
import { safeEqual } from '../auth/crypto';
import { bearerOf, verifyAccessToken, type Principal } from '../auth/tokens';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { failure, HttpError, ok, type Reply } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { qInt, validateQuery } from '../http/validate';
import { handleIncoming, messagesOf, transientOf } from './bot';
import { configProblems, whatsappConfig, type WhatsAppConfig } from './config';
import { verifyCallback } from './platform';

/** The platform signs each delivery: "sha256=" and the hex HMAC-SHA256 of the raw body with the app secret. */
export function signatureValid(body: Buffer, header: string | string[] | undefined, appSecret: string): boolean {
  if (!appSecret || typeof header !== 'string') return false;
  const m = /^sha256=([0-9a-f]{64})$/i.exec(header.trim());
  if (!m) return false;
  const expected = createHmac('sha256', appSecret).update(body).digest();
  return timingSafeEqual(expected, Buffer.from(m[1], 'hex'));
}

function platformAdmin(ctx: Ctx, req: Request): Principal {
  const token = bearerOf(req);
  if (!token) throw new HttpError(401, 'Sign in first: no access token was sent');
  const p = verifyAccessToken(ctx, token);
  if (!p) throw new HttpError(401, 'The access token is invalid or has expired');
  if (!ctx.settings.platformAdmins.has(p.user.username)) throw new HttpError(403, 'Only platform administrators manage the WhatsApp webhook');
  return p;
}

async function platformCall(c: WhatsAppConfig, path: string, init: RequestInit = {}) {
  const res = await fetch(`${c.platformUrl}/${c.graphApiVersion}/${path}`, {
    ...init,
    headers: { Authorization: `Bearer ${c.accessToken}`, 'Content-Type': 'application/json' },
    signal: AbortSignal.timeout(5000),
  });
  const body = (await res.json().catch(() => ({}))) as { data?: unknown; error?: { message?: unknown } };
  const reason = typeof body.error?.message === 'string' ? body.error.message : `HTTP ${res.status}`;
  return { res, body, reason };
}

async function webhookStatus(ctx: Ctx) {
  const c = whatsappConfig(ctx);
  const problems = configProblems(c);
  const settings = {
    callback_url: c.webhookUrl,
    business_account_id: c.businessAccountId,
    verify_token_set: !!c.verifyToken,
    access_token_set: !!c.accessToken,
    graph_api_version: c.graphApiVersion,
    problems,
  };
  if (problems.length) return { settings };
  try {
    const { res, body, reason } = await platformCall(c, `${encodeURIComponent(c.businessAccountId)}/subscribed_apps`);
    if (!res.ok) return { settings, meta_error: `The platform refused the check: ${reason}` };
    const apps = Array.isArray(body.data) ? (body.data as { whatsapp_business_api_data?: { name?: unknown }; override_callback_uri?: unknown }[]) : [];
    return {
      settings,
      meta: {
        subscribed: apps.length > 0,
        apps: apps.map((a) => a.whatsapp_business_api_data?.name).filter((n): n is string => typeof n === 'string'),
        current_callback_url: apps.map((a) => a.override_callback_uri).find((u): u is string => typeof u === 'string') ?? '',
      },
    };
  } catch {
    return { settings, meta_error: 'The platform could not be reached.' };
  }
}

export function registerWhatsApp(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/whatsapp/webhook', (req): Reply => {
    const c = whatsappConfig(ctx);
    const mode = req.query.get('hub.mode');
    const token = req.query.get('hub.verify_token') ?? '';
    const challenge = req.query.get('hub.challenge') ?? '';
    if (mode !== 'subscribe' || !c.verifyToken || !safeEqual(token, c.verifyToken) || !/^[\w.-]{1,128}$/.test(challenge))
      return failure(403, 'The verification request does not match this server');
    return { status: 200, body: Buffer.from(challenge), contentType: 'text/plain; charset=utf-8' };
  });

  r.post('/api/whatsapp/webhook', async (req) => {
    // Checked before anything is read or stored: an unsigned delivery leaves no trace.
    if (!signatureValid(req.body, req.headers['x-hub-signature-256'], whatsappConfig(ctx).appSecret))
      return failure(401, 'The delivery signature is missing or does not match');
    const messages = messagesOf(req.json());
    for (const m of messages) await handleIncoming(ctx, tenant, m);
    return ok({ received: messages.length }, 'Delivery received');
  });

  r.get('/api/admin/whatsapp/webhook', async (req) => {
    platformAdmin(ctx, req);
    return ok(await webhookStatus(ctx), 'WhatsApp webhook');
  });

  r.post('/api/admin/whatsapp/webhook/subscribe', async (req) => {
    platformAdmin(ctx, req);
    const c = whatsappConfig(ctx);
    const problems = configProblems(c);
    if (problems.length) return failure(400, `Fix the server configuration first: ${problems.join(' ')}`);
    const own = await verifyCallback(c.webhookUrl, c.verifyToken);
    if (!own.ok) return failure(502, `The webhook URL did not pass the verification: ${own.reason}`);
    try {
      const { res, reason } = await platformCall(c, `${encodeURIComponent(c.businessAccountId)}/subscribed_apps`, {
        method: 'POST',
        body: JSON.stringify({ override_callback_uri: c.webhookUrl, verify_token: c.verifyToken }),
      });
      if (!res.ok) return failure(502, `The platform refused the subscription: ${reason}`);
    } catch {
      return failure(502, 'The platform could not be reached.');
    }
    return ok(await webhookStatus(ctx), 'Webhook subscribed');
  });

  r.get('/api/admin/whatsapp/webhook/events', (req) => {
    platformAdmin(ctx, req);
    const q = validateQuery(req.query, { limit: qInt({ min: 1, max: 100, def: 20 }) });
    const rows = ctx.store.all<{
      provider_message_id: string;
      received_at: number;
      sent_at: number | null;
      message_type: string;
      mobile: string;
      reply_status: string | null;
      processed_at: number | null;
    }>(
      `SELECT provider_message_id, received_at, sent_at, message_type, mobile, reply_status, processed_at FROM whatsapp_events
       WHERE tenant = ? ORDER BY received_at DESC, rowid DESC LIMIT ?`,
      tenant,
      q.limit,
    );
    return ok(
      rows.map((e) => {
        const kept = transientOf(ctx, e.provider_message_id);
        return {
          provider_message_id: e.provider_message_id,
          received_at: iso(e.received_at),
          sent_at: iso(e.sent_at),
          message_type: e.message_type,
          mobile: e.mobile,
          profile_name: kept?.profileName ?? null,
          text: kept?.text ?? null,
          reply_status: e.reply_status,
          processed_at: iso(e.processed_at),
        };
      }),
      'Recent WhatsApp messages',
    );
  });
}
