// Failed sign-ins are counted per account and per address; past either limit the
// next attempt (even with the right password) waits for the window to end.
import type { Ctx } from '../context';
import { FailureWindow } from '../http/rateLimit';

interface SignInLimits {
  account: FailureWindow;
  address: FailureWindow;
}

const limiters = new WeakMap<Ctx, SignInLimits>();

function limitsOf(ctx: Ctx): SignInLimits {
  let l = limiters.get(ctx);
  if (!l) {
    const { signInFailuresPerAccount, signInFailuresPerAddress, signInWindowMs } = ctx.settings.limits;
    const now = () => ctx.clock.now();
    l = {
      account: new FailureWindow(signInFailuresPerAccount, signInWindowMs, now),
      address: new FailureWindow(signInFailuresPerAddress, signInWindowMs, now),
    };
    limiters.set(ctx, l);
  }
  return l;
}

/** Milliseconds the attempt must wait, or 0 when it may go ahead. */
export function signInWait(ctx: Ctx, account: string, address: string): number {
  const l = limitsOf(ctx);
  return Math.max(l.account.blockedFor(account), l.address.blockedFor(address));
}

export function signInFailed(ctx: Ctx, account: string, address: string): void {
  const l = limitsOf(ctx);
  l.account.fail(account);
  l.address.fail(address);
}

/** A good sign-in clears its account's count (the address keeps its own). */
export function signInSucceeded(ctx: Ctx, account: string): void {
  limitsOf(ctx).account.clear(account);
}

export function resetSignInLimits(ctx: Ctx): void {
  limiters.delete(ctx);
}
