// What an open socket may still do: its token and its holder's membership and
// rights are read again whenever it is about to receive something, after every
// write that may have changed them, and when its token runs out.
import type { Ctx } from '../context';
import { HttpError } from '../http/envelope';
import { resolveCaller, type Caller } from '../tenant/caller';

/** The session behind the socket ended (sign-out, expiry, revocation). */
export const CLOSE_SESSION_ENDED = 4401;
/** The holder lost the membership or the right the socket needs. */
export const CLOSE_ACCESS_ENDED = 4403;

export interface SocketHolder {
  tenant: number;
  token: string | undefined;
  orgId: string;
  /** Every pair the socket needs, checked on each use. */
  needs: [resource: string, action: string][];
}

export type Access = { ok: true; caller: Caller } | { ok: false; code: number; reason: string };

/**
 * Answers of one pass over many sockets (one event, one re-check), by holder: sockets
 * that share a token are checked once. Never kept beyond the pass.
 */
export type AccessMemo = Map<string, Access>;

export function currentAccess(ctx: Ctx, h: SocketHolder, extra?: (c: Caller) => void, memo?: AccessMemo, scope = ''): Access {
  if (!memo) return resolveAccess(ctx, h, extra);
  const key = `${h.tenant}\n${h.orgId}\n${scope}\n${h.token ?? ''}`;
  let a = memo.get(key);
  if (!a) {
    a = resolveAccess(ctx, h, extra);
    memo.set(key, a);
  }
  return a;
}

function resolveAccess(ctx: Ctx, h: SocketHolder, extra?: (c: Caller) => void): Access {
  try {
    const c = resolveCaller(ctx, h.tenant, h.token, h.orgId);
    for (const [resource, action] of h.needs) c.need(resource, action);
    extra?.(c);
    return { ok: true, caller: c };
  } catch (e) {
    if (e instanceof HttpError && e.status === 401) return { ok: false, code: CLOSE_SESSION_ENDED, reason: 'session ended' };
    return { ok: false, code: CLOSE_ACCESS_ENDED, reason: 'access ended' };
  }
}

/**
 * Runs `check` when the token's expiry passes on the server's clock (the
 * timer is re-armed when the clock was moved back meanwhile). Answers a stop function.
 */
export function atExpiry(ctx: Ctx, caller: Caller, check: () => void): () => void {
  const exp = typeof caller.claims.exp === 'number' ? caller.claims.exp * 1000 : null;
  if (exp === null) return () => {};
  let timer: NodeJS.Timeout | undefined;
  const arm = () => {
    const wait = Math.min(Math.max(exp - ctx.clock.now() + 20, 20), 2 ** 31 - 1);
    timer = setTimeout(() => {
      if (ctx.clock.now() < exp) return arm();
      check();
    }, wait);
    timer.unref();
  };
  arm();
  return () => clearTimeout(timer);
}

const TEXT_FIELDS = ['content', 'preview'];

/** An event as this receiver may see it: conversation text only with the right to read chats. */
const withoutText = new WeakMap<Record<string, unknown>, Record<string, unknown>>();

/** (The same object for every receiver who sees the same, so a frame can be made once.) */
export function visibleData(c: Caller, data: Record<string, unknown>): Record<string, unknown> {
  if (c.can('chat', 'read') || !TEXT_FIELDS.some((k) => k in data)) return data;
  let copy = withoutText.get(data);
  if (!copy) {
    copy = { ...data };
    for (const k of TEXT_FIELDS) delete copy[k];
    withoutText.set(data, copy);
  }
  return copy;
}
