// The account operations of the authentication server: registration, one-time
// codes, password reset, the user's profile, avatar, password and closing the
// account. Every call goes through `authFetch` and answers the status with the
// parsed body; a network failure rejects.
import { type AnswerBody, authFetch, readBody, readText, succeeded } from '../session';
import { readAccount, type AccountDetails } from './profile/profileUser';

export interface AccountAnswer<T = unknown> {
  ok: boolean;
  status: number;
  body: AnswerBody<T>;
}

async function send<T = unknown>(path: string, method: string, body?: unknown, signal?: AbortSignal): Promise<AccountAnswer<T>> {
  const init: RequestInit = { method, signal };
  if (body instanceof FormData) init.body = body;
  else if (body !== undefined) init.body = JSON.stringify(body);
  const res = await authFetch(path, init);
  return { ok: res.ok, status: res.status, body: await readBody<T>(res) };
}

/** An account answer with its body already read, so screens never pick members out of raw bodies. */
export interface AccountReadAnswer<T> extends AccountAnswer {
  /** 2xx and the envelope does not say `success: false`. */
  success: boolean;
  /** 2xx and the envelope says `success: true`. */
  confirmed: boolean;
  /** What the reader made of the body; read on refusals too. */
  value: T;
}

async function sendRead<T>(read: (body: AnswerBody) => T, path: string, method: string, body?: unknown, signal?: AbortSignal): Promise<AccountReadAnswer<T>> {
  const answer = await send(path, method, body, signal);
  return { ...answer, success: succeeded(answer, answer.body), confirmed: answer.ok && answer.body.success === true, value: read(answer.body) };
}

/** The texts any account answer may carry: `error` on refusals, `message` on either outcome, `errors` joined into one. */
export interface AccountTexts {
  error: string | null;
  message: string | null;
  errors: string | null;
}

export function accountTextsOf(body: unknown): AccountTexts {
  return { error: answerText(body, 'error'), message: answerText(body, 'message'), errors: errorsOf(body) };
}

const dataOf = (body: unknown): unknown => (body && typeof body === 'object' ? (body as Record<string, unknown>).data : undefined);

/** The signed-in user's account, as the profile screens show it. */
export interface AccountUser extends AccountTexts {
  account: AccountDetails;
}

export function accountUserOf(body: unknown): AccountUser {
  return { ...accountTextsOf(body), account: readAccount(dataOf(body)) };
}

/** A stored avatar: its address, '' when the answer names none. */
export interface AvatarStored extends AccountTexts {
  avatar_url: string;
}

export function avatarStoredOf(body: unknown): AvatarStored {
  return { ...accountTextsOf(body), avatar_url: answerText(dataOf(body), 'avatar_url') ?? '' };
}

/** A verified code: the session's tokens, when the answer carries both. */
export interface CodeVerified extends AccountTexts {
  access_token: string | null;
  refresh_token: string | null;
}

export function codeVerifiedOf(body: unknown): CodeVerified {
  return { ...accountTextsOf(body), access_token: answerText(body, 'access_token'), refresh_token: answerText(body, 'refresh_token') };
}

/** A changed sign-up address: the address the code went to, and whether a code was sent (only an explicit false says not). */
export interface EmailChanged extends AccountTexts {
  email: string | null;
  code_sent: boolean;
}

export function emailChangedOf(body: unknown): EmailChanged {
  const top = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  const data = top.data && typeof top.data === 'object' ? (top.data as Record<string, unknown>) : {};
  return { ...accountTextsOf(body), email: answerText(top, 'email') ?? answerText(data, 'email'), code_sent: (top.code_sent ?? data.code_sent) !== false };
}

export interface RegistrationBody {
  country_id: string;
  attribute_id: string;
  email: string;
  first_name: string;
  last_name: string;
  password: string;
  phone_number: string;
  username: string;
}

/** A country of the phone check list. */
export interface PhoneCountry {
  id: string;
  name: string;
  phone_number_code: string;
  phone_digit_count: number;
}

export function toPhoneCountry(value: unknown): PhoneCountry | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  const id = readText(v.id);
  if (!id) return null;
  const digits = Number(v.phone_digit_count);
  return {
    id,
    name: readText(v.name),
    phone_number_code: readText(v.phone_number_code),
    phone_digit_count: Number.isFinite(digits) && digits > 0 ? digits : 0,
  };
}

export const accountApi = {
  register: (body: RegistrationBody) => send('/api/auth/register', 'POST', body),
  verifyOTP: (body: { user_id: string; email: string; otp: string; type: string }) => sendRead(codeVerifiedOf, '/api/auth/verify-otp', 'POST', body),
  resendOTP: (userId: string) => sendRead(accountTextsOf, '/api/auth/resend-otp', 'POST', { user_id: userId, purpose: 'signin' }),
  changeUnverifiedEmail: (body: { user_id: string; password: string; new_email: string }) =>
    sendRead(emailChangedOf, '/api/auth/change-unverified-email', 'POST', body),
  forgotPassword: (email: string) => send('/api/auth/forgot-password', 'POST', { email }),
  resetPassword: (body: { otp: string; new_password: string; email?: string; user_id?: string }) => send('/api/auth/reset-password', 'POST', body),

  getUser: (signal?: AbortSignal) => sendRead(accountUserOf, '/api/auth/user', 'GET', undefined, signal),
  updateProfile: (body: { first_name: string; last_name: string; username: string; country_id?: string; phone?: string }) =>
    sendRead(accountTextsOf, '/api/auth/profile', 'PUT', body),
  updateEmail: (email: string) => sendRead(accountTextsOf, '/api/auth/update-email', 'PUT', { email }),
  changePassword: (body: { current_password: string; new_password: string; confirm_password: string }) => send('/api/auth/change-password', 'PUT', body),
  uploadAvatar: (file: Blob, name: string) => {
    const form = new FormData();
    form.append('avatar', file, name);
    return sendRead(avatarStoredOf, '/api/auth/profile/avatar', 'POST', form);
  },
  removeAvatar: () => sendRead(accountTextsOf, '/api/auth/profile/avatar', 'DELETE'),
  deleteAccount: (body: { confirm_email: string; password: string }) =>
    send<{ organizations?: unknown; purge_after?: unknown }>('/api/auth/account', 'DELETE', { ...body, acknowledged: true }),

  /** The countries with their dialling prefix and national number length; throws on a refused answer. */
  async phoneCountries(signal?: AbortSignal): Promise<PhoneCountry[]> {
    const answer = await send('/api/country/validate_phone', 'GET', undefined, signal);
    if (!answer.ok) throw new Error(`country list answered ${answer.status}`);
    const data = answer.body.data;
    return (Array.isArray(data) ? data : []).map(toPhoneCountry).filter((c): c is PhoneCountry => c !== null);
  },
};

/** A non-empty text member of an answer. */
export function answerText(body: unknown, member: string): string | null {
  if (!body || typeof body !== 'object') return null;
  const value = (body as Record<string, unknown>)[member];
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

/** The answer's `errors` as one text (a list is joined, an object's values are joined). */
export function errorsOf(body: unknown): string | null {
  if (!body || typeof body !== 'object') return null;
  const errors = (body as Record<string, unknown>).errors;
  if (typeof errors === 'string') return errors.trim() !== '' ? errors : null;
  const parts = Array.isArray(errors) ? errors : errors && typeof errors === 'object' ? Object.values(errors) : [];
  const joined = parts
    .map((p) => (typeof p === 'string' ? p : ''))
    .filter(Boolean)
    .join(', ');
  return joined || null;
}
