// The profile request of the start page. Unlike the request client, a
// refused renewal here only ends the local session: the start page then
// shows the signed-out state instead of sending the user to sign-in.
import { dataOf, readBody } from '../envelope';
import { sendWithRecovery } from '../recover';
import { authBase, RefreshRejectedError } from '../refresh';
import { clearSession, getTokens } from '../store';

export type ProfileAnswer =
  | { kind: 'profile'; data: unknown }
  /** The session could not be renewed and has been cleared. */
  | { kind: 'signed-out' }
  /** Anything else: keep what is cached. */
  | { kind: 'failed' };

export async function requestProfile(): Promise<ProfileAnswer> {
  const tokens = getTokens();
  if (!tokens) return { kind: 'signed-out' };
  const send = (bearer: string | null) =>
    fetch(`${authBase()}/api/auth/profile`, { headers: { Accept: 'application/json', Authorization: `Bearer ${bearer ?? ''}` } });
  try {
    const res = await sendWithRecovery(send, { seen: tokens.accessToken, refreshFailure: 'throw' });
    // The session ended while the request was out: nothing is left to renew.
    if (res.status === 401 && !getTokens()) {
      clearSession();
      return { kind: 'signed-out' };
    }
    if (!res.ok) return { kind: 'failed' };
    return { kind: 'profile', data: dataOf(await readBody(res)) };
  } catch (err) {
    if (err instanceof RefreshRejectedError) {
      clearSession();
      return { kind: 'signed-out' };
    }
    return { kind: 'failed' };
  }
}
