import { authFetch, validateUserOrganization } from '../session/client';
import { saveOrganization } from '../session/store';
import { announceOrganization } from '../session/tabs';
import type { OrganizationRecord } from '../session/wire';
import { config } from '../config';
import { navigateTo } from './navigation';
import { pathSegments } from './titles';

function isRecord(value: unknown): value is OrganizationRecord {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

/** The directory's list: the body when it is a list, else its `data` (a single object counts as one). */
export function directoryList(body: unknown): OrganizationRecord[] {
  const source = Array.isArray(body) ? body : isRecord(body) ? (body as { data?: unknown }).data : null;
  if (Array.isArray(source)) return source.filter(isRecord);
  return isRecord(source) ? [source] : [];
}

/** Reads the user's organization directory; throws on a refused answer. */
export async function readOrganizationDirectory(signal?: AbortSignal): Promise<OrganizationRecord[]> {
  const response = await authFetch(`/api/organization/app/${encodeURIComponent(config.appId)}`, { method: 'GET', signal });
  if (!response.ok) throw new Error(`organization directory answered ${response.status}`);
  let body: unknown = {};
  try {
    body = await response.json();
  } catch {
    // Not JSON: an empty directory.
  }
  return directoryList(body);
}

/** Opens another organization's workspace, minting its organization token on the way. */
export async function switchOrganization(record: OrganizationRecord): Promise<void> {
  const nick = record.nick_name;
  if (!nick) return;
  const current = pathSegments(window.location.pathname)[0];
  if (current === nick) return;
  saveOrganization(record);
  try {
    await validateUserOrganization(nick, record.id);
  } catch {
    // A refused token only means later requests recover on their own.
  }
  await navigateTo(`/${encodeURIComponent(nick)}/dashboard`);
  announceOrganization(nick);
}
