// Roles of an organization, the permission catalogue and each role's set of
// permissions. A permission's id is its resource and action ("ticket:read").
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';
import { ACTIONS, RESOURCES } from '../db/orgs';
import { badRequest, conflict, created, forbidden, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, opt, pageQuery, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';

export interface PermissionEntry {
  id: string;
  resource: string;
  action: string;
}

/** Every permission the server knows, in a fixed order. */
export const CATALOGUE: PermissionEntry[] = RESOURCES.flatMap((resource) => ACTIONS.map((action) => ({ id: `${resource}:${action}`, resource, action })));
const BY_ID = new Map(CATALOGUE.map((p) => [p.id, p]));

interface RoleRow {
  id: string;
  name: string;
  description: string;
  is_owner: number;
  agent_count: number;
  permission_count: number;
}

const SELECT = `SELECT r.id, r.name, r.description, r.is_owner,
  (SELECT COUNT(*) FROM agents a WHERE a.role_id = r.id) AS agent_count,
  (SELECT COUNT(*) FROM role_permissions rp WHERE rp.role_id = r.id) AS permission_count FROM roles r`;

const roleJson = (r: RoleRow) => ({ ...r, is_owner: r.is_owner === 1 });

const body = {
  name: str({ min: 1, max: 80 }),
  description: opt(str({ max: 500 })),
};

export function registerRoles(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: string) => {
    const c = caller(ctx, tenant, req);
    c.need('role', action);
    return c;
  };
  const load = (c: Caller, id: string) => {
    const row = ctx.store.get<RoleRow>(`${SELECT} WHERE r.id = ? AND r.org_id = ?`, id, c.org.id);
    if (!row) throw notFound('Role not found');
    return row;
  };
  const roleId = (req: Request, name = 'id') => validateParam(req.params[name], uuid(), 'role id');
  const nameTaken = (c: Caller, name: string, exceptId: string | null) =>
    !!ctx.store.get('SELECT 1 FROM roles WHERE org_id = ? AND name = ? COLLATE NOCASE AND id IS NOT ?', c.org.id, name, exceptId);
  const permissionsOf = (id: string) =>
    ctx.store
      .all<{ resource: string; action: string }>('SELECT resource, action FROM role_permissions WHERE role_id = ? ORDER BY resource, action', id)
      .map((p) => ({ id: `${p.resource}:${p.action}`, resource: p.resource, action: p.action }));

  r.get('/api/roles/:org', (req) => {
    const c = who(req, 'read');
    const q = validateQuery(req.query, pageQuery);
    const total = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM roles WHERE org_id = ?', c.org.id)!.n;
    const rows = ctx.store.all<RoleRow>(
      `${SELECT} WHERE r.org_id = ? ORDER BY r.is_owner DESC, r.name COLLATE NOCASE LIMIT ? OFFSET ?`,
      c.org.id,
      q.limit,
      (q.page - 1) * q.limit,
    );
    return ok(pageOf(rows.map(roleJson), q.page, q.limit, total), 'Roles');
  });

  r.get('/api/roles/:org/:id', (req) => {
    const c = who(req, 'read');
    return ok(roleJson(load(c, roleId(req))), 'Role');
  });

  r.post('/api/roles/:org', (req) => {
    const c = who(req, 'create');
    const b = validateBody(req.json(), body);
    if (nameTaken(c, b.name, null)) throw conflict('A role with this name already exists');
    const id = newId();
    ctx.store.run('INSERT INTO roles (id, org_id, name, description, is_owner) VALUES (?, ?, ?, ?, 0)', id, c.org.id, b.name, b.description ?? '');
    return created(roleJson(load(c, id)), 'Role created');
  });

  r.put('/api/roles/:org/:id', (req) => {
    const c = who(req, 'update');
    const role = load(c, roleId(req));
    const b = validateBody(req.json(), body);
    if (role.is_owner === 1) throw conflict('The owner role cannot be changed');
    if (nameTaken(c, b.name, role.id)) throw conflict('A role with this name already exists');
    ctx.store.run('UPDATE roles SET name = ?, description = ? WHERE id = ?', b.name, b.description ?? '', role.id);
    return ok(roleJson(load(c, role.id)), 'Role updated');
  });

  r.delete('/api/roles/:org/:id', (req) => {
    const c = who(req, 'delete');
    const role = load(c, roleId(req));
    if (role.is_owner === 1) throw conflict('The owner role cannot be deleted');
    if (role.agent_count > 0)
      throw conflict(`${role.agent_count} agent${role.agent_count === 1 ? ' holds' : 's hold'} this role; give them another role first`);
    ctx.store.run('DELETE FROM roles WHERE id = ?', role.id);
    return ok(undefined, 'Role deleted');
  });

  r.get('/api/permissions', (req) => {
    // Any member may read the catalogue; it is the same for every organization.
    caller(ctx, tenant, req);
    return ok(CATALOGUE, 'Permissions');
  });

  r.get('/api/role-permissions/:role', (req) => {
    const c = who(req, 'read');
    const role = load(c, roleId(req, 'role'));
    return ok({ role_id: role.id, is_owner: role.is_owner === 1, permissions: permissionsOf(role.id) }, 'Role permissions');
  });

  r.put('/api/role-permissions/:role', (req) => {
    const c = who(req, 'update');
    const role = load(c, roleId(req, 'role'));
    const b = validateBody(req.json(), { permission_ids: arrayOf(str({ min: 1, max: 64 }), { max: CATALOGUE.length * 2 }) });
    const unknown = b.permission_ids.filter((id) => !BY_ID.has(id));
    if (unknown.length > 0) throw badRequest(`Unknown permission: ${unknown.slice(0, 5).join(', ')}`);
    if (role.is_owner === 1) throw conflict('The owner role holds every permission; its set cannot be changed');
    const wanted = [...new Set(b.permission_ids)].map((id) => BY_ID.get(id)!);
    const had = new Set(permissionsOf(role.id).map((p) => p.id));
    // Nobody hands out a right they do not hold themselves.
    const beyond = wanted.filter((p) => !had.has(p.id) && !c.can(p.resource, p.action));
    if (beyond.length > 0) throw forbidden(`You cannot grant permissions you do not hold: ${beyond.map((p) => p.id).join(', ')}`);
    ctx.store.tx(() => {
      ctx.store.run('DELETE FROM role_permissions WHERE role_id = ?', role.id);
      for (const p of wanted) ctx.store.run('INSERT INTO role_permissions (role_id, resource, action) VALUES (?, ?, ?)', role.id, p.resource, p.action);
    });
    return ok({ role_id: role.id, permissions: permissionsOf(role.id) }, 'Role permissions saved');
  });
}
