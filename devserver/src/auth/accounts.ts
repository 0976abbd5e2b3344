// Accounts: registration, one-time codes (written to the log and the development
// mailbox), password reset and change, profile, avatar, account deletion.
import { randomInt } from 'node:crypto';
import type { UserRecord } from '../../../ui/session/wire';
import type { Ctx } from '../context';
import { conflict, created, HttpError, notFound, ok, badRequest } from '../http/envelope';
import { readMultipart } from '../http/multipart';
import type { Router } from '../http/router';
import { bool, email, opt, optText, str, uuid, validateBody } from '../http/validate';
import { hashPassword, newId, safeEqual, sha256, verifyPassword } from './crypto';
import { mailboxPage } from './pages';
import { findUser, issueSession, requireUser, revokeAllSessions, USER_COLUMNS, type UserRow } from './tokens';

export const OTP_TTL_MS = 10 * 60 * 1000;
const OTP_MAX_ATTEMPTS = 5;
const OTP_RESEND_GAP_MS = 30 * 1000;
const MAX_AVATAR_BYTES = 512 * 1024;
const AVATAR_TYPES = new Set(['image/jpeg', 'image/png', 'image/webp', 'image/gif']);

const USERNAME = str({
  min: 3,
  max: 40,
  pattern: /^[A-Za-z0-9._-]+$/,
  patternMessage: 'username may contain only letters, digits, dots, dashes and underscores',
});
const PASSWORD = str({ min: 8, max: 200, trim: false });
const NAME = str({ min: 1, max: 80 });

export function userRecord(ctx: Ctx, u: UserRow): UserRecord & Record<string, unknown> {
  return {
    id: u.id,
    first_name: u.first_name,
    last_name: u.last_name,
    username: u.username,
    email: u.email,
    avatar_url: u.avatar_type ? `${ctx.authUrl()}/api/auth/avatar/${u.id}?v=${u.avatar_version}` : '',
    phone: u.phone,
    country_id: u.country_id ?? '',
    verified: !!u.verified,
    role: u.role,
  };
}

export function sendMail(ctx: Ctx, to: string, subject: string, body: string): void {
  ctx.store.run('INSERT INTO mailbox (to_email, subject, body, created_at) VALUES (?, ?, ?, ?)', to, subject, body, ctx.clock.now());
  ctx.log(`[mail] to ${to}: ${subject} — ${body}`);
}

/** Creates a fresh one-time code for the purpose (earlier ones of that purpose stop working). */
export function issueOtp(ctx: Ctx, u: UserRow, purpose: 'verify' | 'signin' | 'reset'): string {
  const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
  const now = ctx.clock.now();
  ctx.store.tx(() => {
    ctx.store.run('UPDATE otps SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS NULL', now, u.id, purpose);
    ctx.store.run(
      'INSERT INTO otps (id, user_id, purpose, code_hash, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
      newId(),
      u.id,
      purpose,
      sha256(code),
      now,
      now + OTP_TTL_MS,
    );
  });
  const what = purpose === 'reset' ? 'reset your password' : purpose === 'verify' ? 'verify your e-mail address' : 'sign in';
  sendMail(ctx, u.email, `Your Tavrix code: ${code}`, `Use the code ${code} to ${what}. It expires in 10 minutes.`);
  return code;
}

/** Spends a matching one-time code of one of the purposes; wrong guesses count against it. */
function consumeOtp(ctx: Ctx, userId: string, purposes: string[], code: string): boolean {
  const now = ctx.clock.now();
  const purposeRows = ctx.store
    .all<{ id: string; code_hash: string; attempts: number; purpose: string }>(
      `SELECT id, code_hash, attempts, purpose FROM otps WHERE user_id = ? AND used_at IS NULL AND expires_at > ? ORDER BY created_at DESC`,
      userId,
      now,
    )
    .filter((r) => r.attempts < OTP_MAX_ATTEMPTS && purposes.includes(r.purpose));
  const hit = purposeRows.find((r) => safeEqual(r.code_hash, sha256(code)));
  if (hit) {
    ctx.store.run('UPDATE otps SET used_at = ? WHERE id = ?', now, hit.id);
    return true;
  }
  for (const r of purposeRows) ctx.store.run('UPDATE otps SET attempts = attempts + 1 WHERE id = ?', r.id);
  return false;
}

function lastOtpAt(ctx: Ctx, userId: string): number {
  return ctx.store.get<{ t: number | null }>('SELECT MAX(created_at) AS t FROM otps WHERE user_id = ?', userId)?.t ?? 0;
}

function userByEmail(ctx: Ctx, mail: string): UserRow | undefined {
  return ctx.store.get<UserRow>(`SELECT ${USER_COLUMNS} FROM users WHERE email = ?`, mail);
}

/** How long a closed account is kept before it is erased; signing in within it reopens the account. */
export const CLOSED_ACCOUNT_KEPT_MS = 30 * 24 * 3600 * 1000;

/** Erases the accounts whose keeping time has run out: their memberships end, their tickets stay. */
export function purgeClosedAccounts(ctx: Ctx): void {
  const due = ctx.store.all<{ id: string }>('SELECT id FROM users WHERE purge_after IS NOT NULL AND purge_after <= ?', ctx.clock.now());
  for (const u of due) {
    ctx.store.tx(() => {
      ctx.store.run('UPDATE agents SET user_id = NULL, status = 1 WHERE user_id = ?', u.id);
      ctx.store.run('DELETE FROM users WHERE id = ?', u.id);
    });
  }
}

export function registerAccounts(ctx: Ctx, r: Router): void {
  r.post('/api/auth/register', async (req) => {
    // An erased account's name and address are free again.
    purgeClosedAccounts(ctx);
    const b = validateBody(req.json(), {
      first_name: NAME,
      last_name: NAME,
      username: USERNAME,
      email: email(),
      password: PASSWORD,
      phone_number: optText(str({ max: 20, pattern: /^\+?\d{4,19}$/, patternMessage: 'phone_number must be digits, optionally after a +' })),
      country_id: optText(str({ max: 64 })),
      attribute_id: opt(str({ max: 64 })),
    });
    if (b.country_id && !ctx.store.get('SELECT 1 FROM countries WHERE id = ?', b.country_id)) throw badRequest('country_id does not name a known country');
    if (ctx.store.get('SELECT 1 FROM users WHERE username = ?', b.username)) throw conflict('This username is already taken');
    if (userByEmail(ctx, b.email)) throw conflict('An account with this e-mail address already exists');
    const hash = await hashPassword(b.password);
    const id = newId();
    const now = ctx.clock.now();
    ctx.store.run(
      `INSERT INTO users (id, username, email, first_name, last_name, password_hash, verified, phone, country_id, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)`,
      id,
      b.username,
      b.email,
      b.first_name,
      b.last_name,
      hash,
      b.phone_number ?? '',
      b.country_id ?? null,
      now,
      now,
    );
    const u = findUser(ctx, id)!;
    issueOtp(ctx, u, 'verify');
    return created({ user_id: id, email: u.email }, 'Account created. We sent a verification code to your e-mail address.');
  });

  r.post('/api/auth/verify-otp', (req) => {
    const b = validateBody(req.json(), {
      user_id: opt(uuid()),
      email: opt(email()),
      otp: str({ pattern: /^\d{6}$/, patternMessage: 'otp must be six digits' }),
      type: opt(str({ max: 40 })),
    });
    const u = b.user_id ? findUser(ctx, b.user_id) : b.email ? userByEmail(ctx, b.email) : undefined;
    if (!b.user_id && !b.email) throw badRequest('user_id or email is required');
    if (!u || !consumeOtp(ctx, u.id, ['verify', 'signin'], b.otp))
      throw new HttpError(400, 'The code is invalid or has expired', { error: 'The code is invalid or has expired' });
    if (!u.verified) ctx.store.run('UPDATE users SET verified = 1, updated_at = ? WHERE id = ?', ctx.clock.now(), u.id);
    const fresh = findUser(ctx, u.id)!;
    const tokens = issueSession(ctx, fresh, ctx.settings.clientId);
    return { status: 200, json: { success: true, message: 'Code verified', ...tokens, data: { user: userRecord(ctx, fresh), ...tokens } } };
  });

  r.post('/api/auth/resend-otp', (req) => {
    const b = validateBody(req.json(), { user_id: opt(uuid()), email: opt(email()), purpose: opt(str({ max: 40 })) });
    if (!b.user_id && !b.email) throw badRequest('user_id or email is required');
    const u = b.user_id ? findUser(ctx, b.user_id) : userByEmail(ctx, b.email!);
    if (!u) throw notFound('No account matches this request');
    const wait = lastOtpAt(ctx, u.id) + OTP_RESEND_GAP_MS - ctx.clock.now();
    if (wait > 0)
      throw new HttpError(429, `Wait ${Math.ceil(wait / 1000)} seconds before asking for another code`, {
        error: `Wait ${Math.ceil(wait / 1000)} seconds before asking for another code`,
      });
    issueOtp(ctx, u, u.verified ? 'signin' : 'verify');
    return ok({ user_id: u.id }, 'We sent a new code');
  });

  r.post('/api/auth/change-unverified-email', async (req) => {
    const b = validateBody(req.json(), { user_id: uuid(), password: str({ min: 1, trim: false, max: 200 }), new_email: email() });
    const u = findUser(ctx, b.user_id);
    if (!u || !(await verifyPassword(b.password, u.password_hash))) throw new HttpError(401, 'Wrong password', { error: 'Wrong password' });
    if (u.verified) throw conflict('This account is already verified; change the e-mail address in your profile');
    const other = userByEmail(ctx, b.new_email);
    if (other && other.id !== u.id) throw conflict('An account with this e-mail address already exists');
    ctx.store.run('UPDATE users SET email = ?, updated_at = ? WHERE id = ?', b.new_email, ctx.clock.now(), u.id);
    issueOtp(ctx, findUser(ctx, u.id)!, 'verify');
    return {
      status: 200,
      json: { success: true, message: 'E-mail changed', email: b.new_email, code_sent: true, data: { email: b.new_email, code_sent: true } },
    };
  });

  r.post('/api/auth/forgot-password', (req) => {
    const b = validateBody(req.json(), { email: email() });
    const u = userByEmail(ctx, b.email);
    // Same answer whether or not the address exists, so accounts cannot be probed.
    if (u && lastOtpAt(ctx, u.id) + OTP_RESEND_GAP_MS <= ctx.clock.now()) issueOtp(ctx, u, 'reset');
    return ok(undefined, 'If this email exists, an OTP has been sent');
  });

  r.post('/api/auth/reset-password', async (req) => {
    const b = validateBody(req.json(), {
      otp: str({ pattern: /^\d{6}$/, patternMessage: 'otp must be six digits' }),
      new_password: PASSWORD,
      email: opt(email()),
      user_id: optText(uuid()),
    });
    const u = b.user_id ? findUser(ctx, b.user_id) : b.email ? userByEmail(ctx, b.email) : undefined;
    if (!b.user_id && !b.email) throw badRequest('email is required');
    if (!u || (b.email && u.email.toLowerCase() !== b.email) || !consumeOtp(ctx, u.id, ['reset'], b.otp))
      throw new HttpError(400, 'The code is invalid or has expired', { error: 'The code is invalid or has expired' });
    const hash = await hashPassword(b.new_password);
    ctx.store.run('UPDATE users SET password_hash = ?, verified = 1, updated_at = ? WHERE id = ?', hash, ctx.clock.now(), u.id);
    revokeAllSessions(ctx, u.id, 'password reset');
    return ok(undefined, 'Password reset successfully');
  });

  r.get('/api/auth/user', (req) => {
    const u = requireUser(ctx, req).user;
    // The account's addresses and numbers as lists, the primary one flagged.
    return ok(
      {
        ...userRecord(ctx, u),
        emails: [{ email: u.email, is_primary: true }],
        phone_numbers: u.phone ? [{ number: u.phone, country_id: u.country_id ?? '', is_primary: true }] : [],
      },
      'User',
    );
  });
  r.get('/api/auth/profile', (req) => ok(userRecord(ctx, requireUser(ctx, req).user), 'Profile'));

  r.put('/api/auth/profile', (req) => {
    const p = requireUser(ctx, req);
    const b = validateBody(req.json(), {
      first_name: NAME,
      last_name: NAME,
      username: USERNAME,
      country_id: optText(str({ max: 64 })),
      phone: optText(str({ max: 20, pattern: /^\+?\d{4,19}$/, patternMessage: 'phone must be digits, optionally after a +' })),
    });
    const taken = ctx.store.get<{ id: string }>('SELECT id FROM users WHERE username = ?', b.username);
    if (taken && taken.id !== p.user.id) throw conflict('This username is already taken');
    if (b.country_id && !ctx.store.get('SELECT 1 FROM countries WHERE id = ?', b.country_id)) throw badRequest('country_id does not name a known country');
    const withPhone = b.country_id !== undefined && b.phone !== undefined;
    ctx.store.run(
      'UPDATE users SET first_name = ?, last_name = ?, username = ?, country_id = ?, phone = ?, updated_at = ? WHERE id = ?',
      b.first_name,
      b.last_name,
      b.username,
      withPhone ? b.country_id : p.user.country_id,
      withPhone ? b.phone : p.user.phone,
      ctx.clock.now(),
      p.user.id,
    );
    return ok(userRecord(ctx, findUser(ctx, p.user.id)!), 'Profile updated');
  });

  r.put('/api/auth/update-email', (req) => {
    const p = requireUser(ctx, req);
    const b = validateBody(req.json(), { email: email() });
    const other = userByEmail(ctx, b.email);
    if (other && other.id !== p.user.id) throw conflict('An account with this e-mail address already exists');
    ctx.store.run('UPDATE users SET email = ?, updated_at = ? WHERE id = ?', b.email, ctx.clock.now(), p.user.id);
    sendMail(ctx, b.email, 'Your Tavrix e-mail address changed', `Your account now uses ${b.email}.`);
    return ok(userRecord(ctx, findUser(ctx, p.user.id)!), 'E-mail address updated');
  });

  r.put('/api/auth/change-password', async (req) => {
    const p = requireUser(ctx, req);
    const b = validateBody(req.json(), {
      current_password: str({ min: 1, trim: false, max: 200 }),
      new_password: PASSWORD,
      confirm_password: str({ trim: false, max: 200 }),
    });
    if (b.new_password !== b.confirm_password) throw badRequest('The new passwords do not match');
    if (!(await verifyPassword(b.current_password, p.user.password_hash))) throw badRequest('The current password is wrong');
    const hash = await hashPassword(b.new_password);
    ctx.store.run('UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?', hash, ctx.clock.now(), p.user.id);
    // Other devices sign in again; this session stays.
    for (const f of ctx.store.all<{ id: string }>('SELECT id FROM token_families WHERE user_id = ? AND revoked_at IS NULL AND id <> ?', p.user.id, p.familyId))
      ctx.store.run("UPDATE token_families SET revoked_at = ?, revoked_reason = 'password change' WHERE id = ?", ctx.clock.now(), f.id);
    return ok(undefined, 'Password changed');
  });

  r.post('/api/auth/profile/avatar', (req) => {
    const p = requireUser(ctx, req);
    const part = readMultipart(req).find((x) => x.name === 'avatar');
    if (!part || part.data.length === 0) throw badRequest('The image must be sent in the form field "avatar"');
    if (!AVATAR_TYPES.has(part.contentType)) throw new HttpError(415, 'The avatar must be a JPEG, PNG, WebP or GIF image');
    if (part.data.length > MAX_AVATAR_BYTES) throw new HttpError(413, 'The avatar must be at most 512 KB');
    ctx.store.run(
      'UPDATE users SET avatar = ?, avatar_type = ?, avatar_version = avatar_version + 1, updated_at = ? WHERE id = ?',
      part.data,
      part.contentType,
      ctx.clock.now(),
      p.user.id,
    );
    const rec = userRecord(ctx, findUser(ctx, p.user.id)!);
    return ok({ avatar_url: rec.avatar_url, user: rec }, 'Avatar updated');
  });

  r.delete('/api/auth/profile/avatar', (req) => {
    const p = requireUser(ctx, req);
    ctx.store.run('UPDATE users SET avatar = NULL, avatar_type = NULL, updated_at = ? WHERE id = ?', ctx.clock.now(), p.user.id);
    return ok(userRecord(ctx, findUser(ctx, p.user.id)!), 'Avatar removed');
  });

  r.get('/api/auth/avatar/:id', (req) => {
    const row = ctx.store.get<{ avatar: Buffer | null; avatar_type: string | null }>('SELECT avatar, avatar_type FROM users WHERE id = ?', req.params.id);
    if (!row?.avatar || !row.avatar_type) throw notFound('No avatar');
    return { status: 200, body: row.avatar, contentType: row.avatar_type, headers: { 'Cache-Control': 'public, max-age=300' } };
  });

  r.delete('/api/auth/account', async (req) => {
    const p = requireUser(ctx, req);
    const b = validateBody(req.json(), { confirm_email: email(), password: str({ min: 1, trim: false, max: 200 }), acknowledged: bool() });
    if (!b.acknowledged) throw badRequest('Confirm that you understand the account is deleted for good');
    if (b.confirm_email !== p.user.email.toLowerCase()) throw badRequest('The e-mail address does not match your account');
    if (!(await verifyPassword(b.password, p.user.password_hash))) throw badRequest('The password is wrong');
    // The client lists the organizations that would be left without anyone to administer them.
    const owned = ctx.store.all<{ name: string }>('SELECT name FROM organizations WHERE owner_user_id = ? ORDER BY name COLLATE NOCASE', p.user.id);
    if (owned.length > 0)
      throw new HttpError(409, 'Hand over your organizations before deleting your account.', { data: { organizations: owned.map((o) => o.name) } });
    const purgeAfter = ctx.clock.now() + CLOSED_ACCOUNT_KEPT_MS;
    ctx.store.tx(() => {
      ctx.store.run('UPDATE users SET purge_after = ?, updated_at = ? WHERE id = ?', purgeAfter, ctx.clock.now(), p.user.id);
      revokeAllSessions(ctx, p.user.id, 'account closed');
    });
    ctx.hub.closeUser(p.user.id, 4401, 'account closed');
    ctx.log(`[auth] ${p.user.username} closed their account; erased after ${new Date(purgeAfter).toISOString()} unless they sign in`);
    return ok({ purge_after: new Date(purgeAfter).toISOString() }, 'Your account has been closed');
  });

  // Development mailbox: what would have been e-mailed.
  r.get('/dev/mailbox', () => ({
    status: 200,
    html: mailboxPage(ctx.store.all('SELECT to_email, subject, body, created_at FROM mailbox ORDER BY id DESC LIMIT 200')),
  }));
  r.get('/dev/mailbox.json', (req) => {
    const to = req.query.get('to');
    const rows = to
      ? ctx.store.all('SELECT id, to_email, subject, body, created_at FROM mailbox WHERE to_email = ? COLLATE NOCASE ORDER BY id DESC LIMIT 50', to)
      : ctx.store.all('SELECT id, to_email, subject, body, created_at FROM mailbox ORDER BY id DESC LIMIT 50');
    return ok(rows, 'Mailbox');
  });
}
