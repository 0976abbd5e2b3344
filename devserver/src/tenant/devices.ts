// Push devices: a browser's web push subscription or a phone's push token,
// registered per user, organization and session. A session's devices go when
// it ends (sign-out, a password change); a user can't remove another's device.
import { sha256 } from '../auth/crypto';
import { bearerOf } from '../auth/tokens';
import type { Ctx } from '../context';
import { HttpError, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { oneOf, str, uuid, validateBody } from '../http/validate';
import { resolveCaller, verifyTenantToken } from './caller';

const PLATFORMS = ['web', 'ios', 'android'] as const;
const MAX_TOKEN = 8192;

/** The web push application key as browsers take it: the uncompressed P-256 point, base64url. */
export function webPushPublicKey(ctx: Ctx): string {
  const { x, y } = ctx.secrets.webPush.publicKey;
  return Buffer.concat([Buffer.from([4]), Buffer.from(x!, 'base64url'), Buffer.from(y!, 'base64url')]).toString('base64url');
}

function signedIn(ctx: Ctx, tenant: number, req: Request) {
  const token = bearerOf(req);
  if (!token) throw new HttpError(401, 'Sign in first: no token was sent');
  const p = verifyTenantToken(ctx, tenant, token);
  if (!p) throw new HttpError(401, 'The token is invalid or has expired');
  return p;
}

function removeOwn(ctx: Ctx, userId: string, token: string) {
  const hash = sha256(token);
  const row = ctx.store.get<{ user_id: string }>('SELECT user_id FROM push_devices WHERE token_hash = ?', hash);
  if (!row) return ok({ removed: false }, 'No such device');
  if (row.user_id !== userId) throw new HttpError(403, 'This device is registered to another user');
  ctx.store.run('DELETE FROM push_devices WHERE token_hash = ?', hash);
  return ok({ removed: true }, 'Device removed');
}

export function registerDevices(ctx: Ctx, r: Router, tenant: number): void {
  r.get('/api/devices/webpush-key', (req) => {
    signedIn(ctx, tenant, req);
    return ok({ public_key: webPushPublicKey(ctx) }, 'Web push key');
  });

  r.post('/api/devices', (req) => {
    const b = validateBody(req.json(), { platform: oneOf(PLATFORMS), token: str({ min: 1, max: MAX_TOKEN, trim: false }), organization_id: uuid() });
    const c = resolveCaller(ctx, tenant, bearerOf(req), b.organization_id);
    const hash = sha256(b.token);
    const held = ctx.store.get<{ user_id: string }>('SELECT user_id FROM push_devices WHERE token_hash = ?', hash);
    if (held && held.user_id !== c.user.id) throw new HttpError(403, 'This device is registered to another user');
    ctx.store.run(
      `INSERT INTO push_devices (token_hash, token, platform, user_id, org_id, family_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)
       ON CONFLICT (token_hash) DO UPDATE SET platform = excluded.platform, org_id = excluded.org_id, family_id = excluded.family_id`,
      hash,
      b.token,
      b.platform,
      c.user.id,
      c.org.id,
      c.familyId,
      ctx.clock.now(),
    );
    return ok({ platform: b.platform }, 'Device registered');
  });

  r.post('/api/devices/unregister', (req) => {
    const p = signedIn(ctx, tenant, req);
    const b = validateBody(req.json(), { token: str({ min: 1, max: MAX_TOKEN, trim: false }) });
    return removeOwn(ctx, p.user.id, b.token);
  });

  r.delete('/api/devices/:token', (req) => {
    const p = signedIn(ctx, tenant, req);
    const token = req.params.token;
    if (!token || token.length > MAX_TOKEN) throw new HttpError(400, 'A device token is needed');
    return removeOwn(ctx, p.user.id, token);
  });
}
