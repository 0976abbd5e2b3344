// Inviting, changing and removing agents. The lists, availability and duty
// endpoints live with the other people endpoints.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { badRequest, conflict, created, forbidden, HttpError, notFound, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { email, int, opt, optText, uuid, validateBody, validateParam } from '../http/validate';
import { caller, type Caller } from './caller';

/** Refusal of an invitation whose e-mail belongs to nobody yet. */
export const NO_ACCOUNT_MESSAGE = 'No account uses this email yet. Ask the person to sign up first, then invite them.';

interface UserRow {
  id: string;
  username: string;
  email: string;
  first_name: string;
  last_name: string;
}

/** An agent as the agent pages read it, with the name of its role. */
export interface AgentRow {
  id: string;
  user_id: string | null;
  email: string;
  name: string;
  role_id: string | null;
  role_name: string | null;
  participant_type: number;
  status: number;
  username: string;
  created_at: number;
}

const participantType = int({ min: 1, max: 2 });

function agentById(ctx: Ctx, orgId: string, id: string): AgentRow | undefined {
  return ctx.store.get<AgentRow>(
    `SELECT a.id, a.user_id, a.email, a.name, a.role_id, ro.name AS role_name, a.participant_type, a.status, a.username, a.created_at
       FROM agents a LEFT JOIN roles ro ON ro.id = a.role_id WHERE a.id = ? AND a.org_id = ?`,
    id,
    orgId,
  );
}

const agentJson = (a: AgentRow) => ({ ...a, role_name: a.role_name ?? '', invited: a.user_id === null, created_at: iso(a.created_at) });

const OWNER_ROLE_MOVES = 'The owner role moves only by a transfer of ownership';

/**
 * A role the caller may give: one of the organization's, never the owner role,
 * and holding no right the caller lacks.
 */
function assignableRole(ctx: Ctx, c: Caller, roleId: string | undefined): string | null {
  if (!roleId) return null;
  const role = ctx.store.get<{ is_owner: number }>('SELECT is_owner FROM roles WHERE id = ? AND org_id = ?', roleId, c.org.id);
  if (!role) throw notFound('Role not found in this organization');
  if (role.is_owner === 1) throw forbidden(OWNER_ROLE_MOVES);
  const beyond = ctx.store
    .all<{ resource: string; action: string }>('SELECT resource, action FROM role_permissions WHERE role_id = ? ORDER BY resource, action', roleId)
    .filter((p) => !c.can(p.resource, p.action))
    .map((p) => `${p.resource}:${p.action}`);
  if (beyond.length > 0) throw forbidden(`You cannot give a role with permissions you do not hold: ${beyond.join(', ')}`);
  return roleId;
}

function accountOf(ctx: Ctx, mail: string): UserRow {
  const u = ctx.store.get<UserRow>('SELECT id, username, email, first_name, last_name FROM users WHERE email = ?', mail);
  if (!u) throw new HttpError(404, NO_ACCOUNT_MESSAGE);
  return u;
}

const displayName = (u: UserRow) => `${u.first_name} ${u.last_name}`.trim() || u.username;

export function registerAgents(ctx: Ctx, r: Router, tenant: number): void {
  r.post('/api/organizations/:org/agent', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'create');
    const b = validateBody(req.json(), { email: email(), role_id: optText(uuid()), participant_type: opt(participantType) });
    const roleId = assignableRole(ctx, c, b.role_id);
    const user = accountOf(ctx, b.email);
    if (ctx.store.get('SELECT 1 FROM agents WHERE org_id = ? AND (email = ? OR user_id = ?)', c.org.id, b.email, user.id))
      throw conflict('This person is already an agent of this organization');
    const id = newId();
    ctx.store.run(
      `INSERT INTO agents (id, org_id, user_id, email, name, role_id, participant_type, status, username, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)`,
      id,
      c.org.id,
      user.id,
      b.email,
      displayName(user),
      roleId,
      b.participant_type ?? 2,
      user.username,
      ctx.clock.now(),
    );
    return created(agentJson(agentById(ctx, c.org.id, id)!), 'Invitation sent');
  });

  r.put('/api/organizations/:org/agent/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'update');
    const id = validateParam(req.params.id, uuid(), 'agent id');
    const b = validateBody(req.json(), {
      email: email(),
      role_id: optText(uuid()),
      participant_type: opt(participantType),
      status: opt(int({ min: 0, max: 1 })),
    });
    const agent = agentById(ctx, c.org.id, id);
    if (!agent) throw notFound('Agent not found in this organization');
    const isOwnerAgent = agent.user_id === c.org.owner_user_id;
    const wantedRole = b.role_id || null;
    let roleId: string | null;
    if (isOwnerAgent) {
      // The owner keeps the owner role until they hand ownership over.
      if (wantedRole !== agent.role_id) throw forbidden("The owner's role changes only by a transfer of ownership");
      roleId = agent.role_id;
    } else {
      // Keeping the role an agent already has grants nothing new.
      roleId = wantedRole === agent.role_id ? wantedRole : assignableRole(ctx, c, b.role_id);
    }
    let user: UserRow | null = null;
    if (b.email !== agent.email.toLowerCase()) {
      // A new address points the agent at that person's account.
      user = accountOf(ctx, b.email);
      if (ctx.store.get('SELECT 1 FROM agents WHERE org_id = ? AND id <> ? AND (email = ? OR user_id = ?)', c.org.id, id, b.email, user.id))
        throw conflict('This person is already an agent of this organization');
      if (agent.user_id === c.org.owner_user_id) throw conflict("The owner's email cannot be changed here");
    }
    const status = b.status ?? 0;
    if (status !== 0 && agent.user_id === c.org.owner_user_id) throw conflict("The organization's owner cannot be deactivated");
    const now = ctx.clock.now();
    ctx.store.tx(() => {
      ctx.store.run(
        'UPDATE agents SET email = ?, user_id = ?, name = ?, username = ?, role_id = ?, participant_type = ?, status = ? WHERE id = ?',
        b.email,
        user ? user.id : agent.user_id,
        user ? displayName(user) : agent.name,
        user ? user.username : agent.username,
        roleId,
        b.participant_type ?? agent.participant_type,
        status,
        id,
      );
      if (status !== 0 && agent.status === 0) {
        // A deactivated agent is off duty from now on.
        ctx.store.run('UPDATE duty_sessions SET ended_at = ?, end_reason = ? WHERE agent_id = ? AND ended_at IS NULL', now, 'deactivated', id);
        ctx.store.run("UPDATE availability SET available = 0, reason = 'deactivated', changed_at = ? WHERE agent_id = ?", now, id);
      }
    });
    return ok(agentJson(agentById(ctx, c.org.id, id)!), 'Agent updated');
  });

  // The one way the owner role changes hands: the owner names the agent who takes
  // it and the role they keep themselves, so there is always exactly one owner.
  r.post('/api/organizations/:org/transfer-ownership', (req) => {
    const c = caller(ctx, tenant, req);
    if (c.user.id !== c.org.owner_user_id) throw forbidden('Only the owner can transfer ownership');
    const b = validateBody(req.json(), { agent_id: uuid(), role_id: uuid() });
    const target = agentById(ctx, c.org.id, b.agent_id);
    if (!target) throw notFound('Agent not found in this organization');
    if (target.user_id === null || target.status !== 0) throw badRequest('Ownership can go only to an active agent with an account');
    if (target.user_id === c.user.id) throw badRequest('You already own this organization');
    const kept = ctx.store.get<{ is_owner: number }>('SELECT is_owner FROM roles WHERE id = ? AND org_id = ?', b.role_id, c.org.id);
    if (!kept) throw notFound('Role not found in this organization');
    if (kept.is_owner === 1) throw badRequest('Choose the role you keep after handing over ownership');
    const ownerRole = ctx.store.get<{ id: string }>('SELECT id FROM roles WHERE org_id = ? AND is_owner = 1', c.org.id);
    if (!ownerRole) throw conflict('This organization has no owner role');
    ctx.store.tx(() => {
      ctx.store.run('UPDATE organizations SET owner_user_id = ? WHERE id = ?', target.user_id, c.org.id);
      ctx.store.run('UPDATE agents SET role_id = ? WHERE id = ?', ownerRole.id, target.id);
      ctx.store.run('UPDATE agents SET role_id = ? WHERE id = ?', b.role_id, c.agent.id);
    });
    return ok(agentJson(agentById(ctx, c.org.id, target.id)!), 'Ownership transferred');
  });

  r.delete('/api/organizations/:org/agent/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'delete');
    const id = validateParam(req.params.id, uuid(), 'agent id');
    const agent = agentById(ctx, c.org.id, id);
    if (!agent) throw notFound('Agent not found in this organization');
    if (agent.user_id === c.org.owner_user_id) throw conflict("The organization's owner cannot be removed");
    ctx.store.run('DELETE FROM agents WHERE id = ?', id);
    return ok(undefined, 'Agent removed');
  });
}
