// Logos of workspaces and customer organizations live in the object store. A
// record keeps the object's key; every answer names it by a freshly signed
// address, so a stored record never holds an address that runs out.
import { randomUUID } from 'node:crypto';
import { objectStore } from '../chat/messages';
import type { Ctx } from '../context';
import { badRequest, HttpError } from '../http/envelope';
import type { Part } from '../http/multipart';
import { ObjectStore } from './objectStore';

export const MAX_LOGO_BYTES = 512 * 1024;
const DAY_MS = 24 * 60 * 60_000;
const LOGO_TTL_MS = 7 * DAY_MS;

/** The image kinds accepted, by the first bytes of the file (the declared type is not trusted). */
const SIGNATURES: [string, (b: Buffer) => boolean][] = [
  ['image/png', (b) => b.subarray(0, 8).equals(Buffer.from('89504e470d0a1a0a', 'hex'))],
  ['image/jpeg', (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff],
  ['image/gif', (b) => b.subarray(0, 4).toString('latin1') === 'GIF8'],
  ['image/webp', (b) => b.subarray(0, 4).toString('latin1') === 'RIFF' && b.subarray(8, 12).toString('latin1') === 'WEBP'],
];

export function imageType(data: Buffer): string | undefined {
  return SIGNATURES.find(([, test]) => test(data))?.[0];
}

/** Checks the form's image part and stores it under `prefix`; answers the new key. */
export function storeLogo(ctx: Ctx, prefix: string, parts: Part[], field: string): string {
  const part = parts.find((p) => p.name === field && p.filename !== undefined);
  if (!part || part.data.length === 0) throw badRequest(`The image must be sent in the form field "${field}"`);
  if (part.data.length > MAX_LOGO_BYTES) throw new HttpError(413, 'The logo must be at most 512 KB');
  const type = imageType(part.data);
  if (!type) throw new HttpError(415, 'The logo must be a PNG, JPEG, WebP or GIF image');
  const key = `${prefix}${randomUUID()}`;
  objectStore(ctx).putBytes(key, part.data, type);
  return key;
}

export function dropLogo(ctx: Ctx, key: string | null | undefined): void {
  if (key && ObjectStore.validKey(key)) objectStore(ctx).delete(key);
}

/** The address a record's logo is shown from: its stored object, else the address kept with it. */
export function logoAddress(ctx: Ctx, tenant: number, key: string | null | undefined, fallback: string): string {
  if (!key || !objectStore(ctx).stat(key)) return fallback;
  // Expiry on a day boundary: the address stays the same for a day, so images stay cached.
  const expires = Math.ceil((ctx.clock.now() + LOGO_TTL_MS) / DAY_MS) * DAY_MS;
  return objectStore(ctx).getUrlUntil(ctx.tenantUrl(tenant), key, expires);
}
