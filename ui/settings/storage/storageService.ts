// The storage family: how much the workspace's ticket attachments use. The organization goes in
// the path, never as organization_id.
import { organizationOf, tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';

/** `data` of the usage answer: the totals, and the largest attachments when asked for. */
export interface StorageUsage {
  used_bytes?: number;
  limit_bytes?: number;
  unlimited?: boolean;
  used_percent?: number;
  remaining_bytes?: number;
  is_over?: boolean;
  [member: string]: unknown;
}

export const storage = {
  /** The usage with the `top` largest attachments (0 for the totals only). */
  usage: (nick: string, top: number, o: RequestOptions = {}): Promise<TenantAnswer<StorageUsage>> =>
    tenantRequest<StorageUsage>(nick, `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/storage`, {
      ...o,
      query: { top },
      organizationParam: false,
    }),
};
