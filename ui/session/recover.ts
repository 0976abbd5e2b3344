// The one recovery of a refused request: a 401 renews the access token (one shared refresh) and
// the request goes again once; a 403 sent without an organization token mints one and goes again
// once. Callers differ only in the options below.
import { tokenBelongsToOtherOrganization } from './claims';
import { forceSignOut, refreshAccessToken, RefreshRejectedError } from './refresh';
import { discard } from './discard';
import { clearOrganizationToken, getOrganizationToken, getTokens } from './store';

/** Sends the request with this bearer (none when null). */
export type SendWith = (bearer: string | null) => Promise<Response>;

/** Obtains an organization token with the given access token; null when none can be had. */
export type Mint = (accessToken: string | null) => Promise<string | null>;

export interface OrganizationRecovery {
  mint: Mint;
  /** The organization the request is about: a minted token of another one is not used. */
  organizationId?: string | null;
  /**
   * The organization token the first attempt carried. Its 401 is first met by minting anew with
   * the access token held now (another tab may have renewed it), before any refresh.
   */
  remintRefused?: string | null;
}

export interface Recovery {
  /** The access token held when the request went out: a refresh then knows whether someone else renewed it. */
  seen: string | null;
  /** The first attempt's bearer; `seen` when left out. */
  bearer?: string | null;
  /**
   * Organization tokens take part: after a refresh the stored one is dropped and a new one minted
   * for the retry, and a 403 sent without one mints one. Left out: the access token only, 403 stays.
   */
  organization?: OrganizationRecovery;
  /**
   * When the refresh fails: `sign-out` answers the first answer and, for a refused refresh, ends
   * the session; `throw` lets the refresh's error reach the caller.
   */
  refreshFailure: 'sign-out' | 'throw';
}

function usable(token: string | null, organizationId: string | null | undefined): token is string {
  return Boolean(token) && !tokenBelongsToOtherOrganization(token, organizationId ?? null);
}

/** Sends a request and recovers a 401 or 403 once, as `options` say. Never throws for HTTP statuses. */
export async function sendWithRecovery(send: SendWith, options: Recovery): Promise<Response> {
  const { seen, organization } = options;
  const first = await send(options.bearer === undefined ? seen : options.bearer);
  // The first answer is replaced by the retry's, so nobody will read it.
  const retry = (bearer: string | null) => {
    discard(first);
    return send(bearer);
  };

  if (first.status === 401 && getTokens()) {
    const refused = organization?.remintRefused;
    if (organization && refused) {
      if (getOrganizationToken() === refused) clearOrganizationToken();
      const minted = await organization.mint(seen);
      if (usable(minted, organization.organizationId)) return retry(minted);
    }
    let fresh: string;
    try {
      fresh = await refreshAccessToken(seen);
    } catch (err) {
      if (options.refreshFailure === 'throw') {
        discard(first);
        throw err;
      }
      if (err instanceof RefreshRejectedError) void forceSignOut();
      return first;
    }
    if (!organization) return retry(fresh);
    clearOrganizationToken();
    const minted = await organization.mint(fresh);
    return retry(usable(minted, organization.organizationId) ? minted : fresh);
  }

  if (first.status === 403 && organization && !getOrganizationToken()) {
    const minted = await organization.mint(null);
    if (usable(minted, organization.organizationId)) return retry(minted);
  }
  return first;
}
