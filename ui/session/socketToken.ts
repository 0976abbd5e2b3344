// Sockets authenticate once, with the token in their address. When that token lapses (the server
// closes the socket with 4401, or the stored token has expired before a reconnect) the socket is
// renewed like a request: one shared refresh, then it reconnects with the new token. Only a
// refused refresh ends the session.
import { readTokenClaims } from './claims';
import { forceSignOut, refreshAccessToken, RefreshRejectedError } from './refresh';
import { getAccessToken, getTokens } from './store';

/** The close code servers use for a socket whose token or session ended. */
export const SOCKET_TOKEN_ENDED = 4401;

/** What a socket does after a renewal: reconnect now, back off and retry, or stay closed. */
export type SocketRenewal = 'renewed' | 'retry' | 'ended';

// A token this close to its expiry is renewed before it is sent on a new socket.
const EXPIRY_MARGIN_S = 2;

/** True when the token carries an `exp` claim that has passed (or is about to). */
export function tokenExpired(token: string | null | undefined, nowMs: number = Date.now()): boolean {
  const exp: unknown = readTokenClaims(token)?.exp;
  return typeof exp === 'number' && Number.isFinite(exp) && exp - EXPIRY_MARGIN_S <= nowMs / 1000;
}

/**
 * Renews the session for a socket. `seen` is the access token stored when the socket was opened:
 * when another caller (or tab) has stored a newer one meanwhile, no request is made.
 */
export async function renewSocketToken(seen: string | null = getAccessToken()): Promise<SocketRenewal> {
  if (!getTokens()) return 'ended';
  try {
    await refreshAccessToken(seen);
    return 'renewed';
  } catch (error) {
    if (error instanceof RefreshRejectedError) {
      void forceSignOut();
      return 'ended';
    }
    return 'retry';
  }
}
