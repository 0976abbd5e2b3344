// Where the session's own navigations go (sign-out, forced sign-out). The
// router registers itself with the shell; without one this falls back to a
// page load.
import { navigateTo } from '../shell/navigation';

export function currentPath(): string {
  return typeof location === 'undefined' ? '/' : location.pathname;
}

export function goTo(path: string, replace = false): Promise<void> {
  return navigateTo(path, { replace });
}
