// Helpers shared by the ticket families and screens on top of the session's
// endpoint-family base.
import { getAccessToken, getOrganization, type TenantAnswer } from '../session';

export { tenantRequest, type RequestOptions, type TenantAnswer } from '../session';

/** A 2xx answer whose envelope says `success: true` (saves insist on the flag). */
export function confirmed(answer: TenantAnswer): boolean {
  return answer.ok && answer.body.success === true;
}

/** The id of the workspace's organization, for bodies that carry it. */
export function organizationId(nick: string): string | undefined {
  const id = getOrganization(nick)?.id;
  return id === undefined || id === null ? undefined : String(id);
}

export function hasAccessToken(): boolean {
  return Boolean(getAccessToken());
}
