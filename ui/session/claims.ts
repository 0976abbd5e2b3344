// Reading the claims of the JSON Web Tokens the servers issue. The interface
// never verifies them (the servers do); it only reads who the user is and
// which organization an organization token was issued for.
import { nonEmptyText } from './read';
import { getAccessToken } from './store';
import type { AccessTokenClaims, OrganizationTokenClaims } from './wire';

function decodeBase64Url(part: string): string {
  let b64 = part.replace(/-/g, '+').replace(/_/g, '/');
  while (b64.length % 4 !== 0) b64 += '=';
  const binary = atob(b64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  // Names and e-mail addresses may hold any character: decode as UTF-8.
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

/** The payload of a token, or null when it has no readable claims. */
export function readTokenClaims<T extends AccessTokenClaims = OrganizationTokenClaims>(token: string | null | undefined): T | null {
  if (!token) return null;
  const part = token.split('.')[1];
  if (!part) return null;
  try {
    const value: unknown = JSON.parse(decodeBase64Url(part));
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as T) : null;
  } catch {
    return null;
  }
}

/** Claims of the stored access token, or null. */
export function accessTokenClaims(): AccessTokenClaims | null {
  return readTokenClaims<AccessTokenClaims>(getAccessToken());
}

/** The user id of a token's claims: `user_id`, else `id`, else `sub`. */
export function claimsUserId(claims: AccessTokenClaims | null | undefined): string | null {
  if (!claims) return null;
  return nonEmptyText(claims.user_id) ?? nonEmptyText(claims.id) ?? nonEmptyText(claims.sub) ?? null;
}

/** The user id of the stored access token. */
export function currentUserId(): string | null {
  return claimsUserId(accessTokenClaims());
}

/** The organization an organization token names (`org_id`), or null. */
export function tokenOrganizationId(token: string | null | undefined): string | null {
  const claims = readTokenClaims<OrganizationTokenClaims>(token);
  return claims ? (nonEmptyText(claims.org_id) ?? null) : null;
}

/** True when the token names an organization (`org_id`) other than `organizationId`, ignoring case. */
export function tokenBelongsToOtherOrganization(token: string | null | undefined, organizationId: string | null | undefined): boolean {
  if (!token || !organizationId) return false;
  const claim = tokenOrganizationId(token);
  if (!claim) return false;
  return claim.toLowerCase() !== String(organizationId).toLowerCase();
}
