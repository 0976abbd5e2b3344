/** The members of a user record or token claims that the menus show. */
export interface PersonLike {
  first_name?: unknown;
  last_name?: unknown;
  username?: unknown;
  name?: unknown;
  email?: unknown;
  avatar_url?: unknown;
  role?: unknown;
}

const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** Desktop account menu: the stored user record when there is one, else the token's claims. */
export function displayName(user: PersonLike | null | undefined, claims: PersonLike | null | undefined): string {
  const source = user ?? claims;
  if (!source) return 'User';
  const full = `${str(source.first_name)} ${str(source.last_name)}`.trim();
  return full || str(source.username) || str(source.name) || 'User';
}

/** Workspace menu page and the narrow account menu: the token's claims only. */
export function claimName(claims: PersonLike | null | undefined): string {
  return str(claims?.username) || str(claims?.name) || 'User';
}

export function roleOf(claims: PersonLike | null | undefined): string {
  return str(claims?.role) || 'Agent';
}

export function initialOf(name: string): string {
  return (name.trim()[0] ?? '?').toUpperCase();
}
