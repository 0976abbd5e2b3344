// The current user's permissions in an organization. Owners are allowed everything.
import { tenantRequest, type RequestOptions, type TenantAnswer } from './family';
import type { PermissionsRecord } from './wire';

/** GET "/api/permissions/me" for the nickname's organization. */
export function getMyPermissions(nickname: string, opts: RequestOptions = {}): Promise<TenantAnswer<PermissionsRecord>> {
  return tenantRequest<PermissionsRecord>(nickname, '/api/permissions/me', opts);
}

/** Whether the record allows `action` on `resource`. */
export function isAllowed(record: Partial<PermissionsRecord> | null | undefined, resource: string, action = 'read'): boolean {
  if (!record) return false;
  if (record.is_owner === true) return true;
  const list = Array.isArray(record.permissions) ? record.permissions : [];
  return list.some((p) => !!p && p.resource === resource && p.action === action);
}
