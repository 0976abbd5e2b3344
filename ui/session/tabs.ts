// The tabs and windows of one origin share the session in local storage. A sign-out in one of
// them (the user's, a forced one, or the session check's) removes the tokens, which the others
// see as a storage event; an organization switch is announced on a broadcast channel. Either
// reaches every other tab at once. The desktop host has one window, where nothing arrives.
import { goTo, currentPath } from './navigate';
import { REFRESH_TOKEN_KEY, getTokens } from './store';

const CHANNEL_NAME = 'tavrix:session';

interface OrganizationMessage {
  type: 'organization';
  nick: string;
}

// Pages that hold no session of their own: a sign-out elsewhere leaves them alone.
const OUTSIDE = ['/login', '/signup', '/otp', '/forgot-password', '/reset-password', '/auth/callback', '/contact', '/organization'];

function outsideWorkspace(path: string): boolean {
  return path === '/' || OUTSIDE.some((p) => path === p || path.startsWith(`${p}/`) || path.startsWith(`${p}?`));
}

function firstSegment(path: string): string | null {
  const first = path.split('/').filter(Boolean)[0];
  if (!first) return null;
  try {
    return decodeURIComponent(first);
  } catch {
    return first;
  }
}

// One channel object per page: a message reaches every other object of the name, also those of
// the same page, so the page announces on the one it listens on.
let shared: BroadcastChannel | null = null;

function channel(): BroadcastChannel | null {
  if (shared) return shared;
  try {
    shared = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(CHANNEL_NAME);
  } catch {
    shared = null;
  }
  return shared;
}

/** Tells the other tabs that this one switched to the nickname's organization. */
export function announceOrganization(nick: string): void {
  try {
    channel()?.postMessage({ type: 'organization', nick } satisfies OrganizationMessage);
  } catch (error) {
    console.warn('[session] could not tell the other tabs:', error);
  }
}

function isOrganizationMessage(value: unknown): value is OrganizationMessage {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return v.type === 'organization' && typeof v.nick === 'string' && v.nick !== '';
}

function leave(to: string, replace: boolean): void {
  goTo(to, replace).catch((error: unknown) => console.warn('[session] could not follow another tab:', error));
}

/** Follows sign-outs and organization switches of the origin's other tabs. Answers the stop. */
export function startSessionSync(): () => void {
  if (typeof window === 'undefined') return () => undefined;
  const onStorage = (event: StorageEvent) => {
    // A removed refresh token (or a cleared storage) is a sign-out; a rotation writes a new one.
    const removed = (event.key === REFRESH_TOKEN_KEY && event.newValue === null) || event.key === null;
    if (!removed || getTokens()) return;
    if (outsideWorkspace(currentPath())) return;
    leave('/', true);
  };
  window.addEventListener('storage', onStorage);

  const c = channel();
  const onMessage = (event: MessageEvent) => {
    if (!isOrganizationMessage(event.data)) return;
    const path = currentPath();
    if (outsideWorkspace(path) || firstSegment(path) === event.data.nick) return;
    leave(`/${encodeURIComponent(event.data.nick)}/dashboard`, false);
  };
  c?.addEventListener('message', onMessage);
  return () => {
    window.removeEventListener('storage', onStorage);
    c?.removeEventListener('message', onMessage);
  };
}
