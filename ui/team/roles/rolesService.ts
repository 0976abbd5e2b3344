import { dataOf, organizationOf, readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readCatalogue, readRole, readRolePermissionIds, type Permission, type Role } from './role';

const seg = encodeURIComponent;

export interface RoleBody {
  name: string;
  description: string;
}

// The organization travels in the path of the role endpoints, and not at all for the catalogue
// and the role permission sets; the request client finds the organization token for them.
const inPath = (nick: string) => seg(String(organizationOf(nick).id));
const bare = { organizationParam: false } as const;

/** Roles, the permission catalogue and each role's permissions; nickname first. */
export const roles = {
  async list(nick: string, page: number, limit: number, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/roles/${inPath(nick)}`, { ...opts, ...bare, query: { page, limit } });
  },

  /** The role; `value` is null when the answer holds none. */
  async get(nick: string, id: string, opts?: RequestOptions): Promise<ReadAnswer<Role | null>> {
    return readAnswer(tenantRequest(nick, `/api/roles/${inPath(nick)}/${seg(id)}`, { ...opts, ...bare }), (body) => readRole(dataOf(body)));
  },

  async create(nick: string, body: RoleBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/roles/${inPath(nick)}`, { ...opts, ...bare, method: 'POST', body });
  },

  async update(nick: string, id: string, body: RoleBody, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/roles/${inPath(nick)}/${seg(id)}`, { ...opts, ...bare, method: 'PUT', body });
  },

  async delete(nick: string, id: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/roles/${inPath(nick)}/${seg(id)}`, { ...opts, ...bare, method: 'DELETE' });
  },

  async catalogue(nick: string, opts?: RequestOptions): Promise<ReadAnswer<Permission[]>> {
    return readAnswer(tenantRequest(nick, '/api/permissions', { ...opts, ...bare }), readCatalogue);
  },

  /** The ids of the role's permissions. */
  async permissionsOf(nick: string, roleId: string, opts?: RequestOptions): Promise<ReadAnswer<string[]>> {
    return readAnswer(tenantRequest(nick, `/api/role-permissions/${seg(roleId)}`, { ...opts, ...bare }), readRolePermissionIds);
  },

  async setPermissions(nick: string, roleId: string, permissionIds: string[], opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/role-permissions/${seg(roleId)}`, { ...opts, ...bare, method: 'PUT', body: { permission_ids: permissionIds } });
  },
};
