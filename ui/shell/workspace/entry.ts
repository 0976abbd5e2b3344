// Entering a workspace by its address. A link, a bookmark or Back may name an
// organization this device has no record of yet, or one whose organization
// token is not the stored one: the layout makes it current before any screen
// loads, so no screen ever asks another organization's server (or none) for
// its data. A visitor without a session is sent to sign-in instead.
import { matchRoutes, redirect } from 'react-router';
import { tokenBelongsToOtherOrganization } from '../../session/claims';
import { validateUserOrganization } from '../../session/client';
import { getOrganization, getOrganizationToken, isSignedIn, saveOrganization } from '../../session/store';
import { readOrganizationDirectory } from '../organizations';
import { notFound } from '../notFound';
import { buildRoutes } from '../routes';

export type WorkspaceEntry = { found: true } | { found: false };

// Nicknames whose organization token could not be minted in this page: later
// requests recover on their own, entering again must not ask each time.
const mintRefused = new Set<string>();

/** The sign-in address that returns to `path` (path, query and fragment of this application). */
export function signInFor(path: string): string {
  return `/login?next=${encodeURIComponent(path)}`;
}

let table: ReturnType<typeof buildRoutes> | null = null;

/** True when the path names a workspace screen (or one of its redirects), not the 404 page. */
export function isWorkspaceScreen(pathname: string): boolean {
  table ??= buildRoutes();
  const leaf = matchRoutes(table, pathname)?.at(-1)?.route;
  return !!leaf && leaf.loader !== notFound;
}

/**
 * Makes the nickname's organization current: its record (from the directory
 * when this device has none) and its organization token. Throws a redirect to
 * sign-in without a session; answers `found: false` when the user's directory
 * has no such organization.
 */
export async function enterWorkspace(nick: string, url: URL, signal?: AbortSignal): Promise<WorkspaceEntry> {
  // A path that is no screen shows the 404 page, with or without a session.
  if (!isWorkspaceScreen(url.pathname)) return { found: true };
  if (!isSignedIn()) throw redirect(signInFor(`${url.pathname}${url.search}${url.hash}`));
  let record = getOrganization(nick);
  if (!record) {
    const directory = await readOrganizationDirectory(signal);
    const listed = directory.find((o) => o.nick_name === nick);
    if (!listed) return { found: false };
    saveOrganization(listed);
    record = listed;
  }
  const id = record.id == null ? '' : String(record.id);
  const token = getOrganizationToken();
  const current = !!token && !!id && !tokenBelongsToOtherOrganization(token, id);
  if (id && !current && !mintRefused.has(nick)) {
    try {
      const answer = await validateUserOrganization(nick, id);
      if (!answer.ok) mintRefused.add(nick);
    } catch {
      // Requests fall back to the access token and mint on their own.
      mintRefused.add(nick);
    }
  }
  return { found: true };
}

/** For tests: forget refused mintings. */
export function resetWorkspaceEntry(): void {
  mintRefused.clear();
}
