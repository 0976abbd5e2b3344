// What every organization starts with: roles with their permissions, the five
// system statuses, an SLA policy per priority, and the owner as its first agent.
import { insertDefaultAttributes } from './attributes';
import type { Store } from './store';

export const RESOURCES = [
  'dashboard',
  'ticket',
  'ticket_status',
  'sla_policy',
  'contact',
  'agent',
  'role',
  'organization',
  'insights',
  'report',
  'chat',
  'knowledge_base',
] as const;
export const ACTIONS = ['create', 'read', 'update', 'delete'] as const;

export const SYSTEM_STATES = ['Open', 'In Progress', 'Waiting for Customer', 'Resolved', 'Closed'] as const;

type Perm = [string, string];
const all = (): Perm[] => RESOURCES.flatMap((r) => ACTIONS.map((a) => [r, a] as Perm));
const crud = (r: string, actions: string[]): Perm[] => actions.map((a) => [r, a] as Perm);

export const DEFAULT_ROLES: { key: string; name: string; description: string; isOwner: boolean; perms: Perm[] }[] = [
  { key: 'owner', name: 'Owner', description: 'Owns the workspace; may do everything', isOwner: true, perms: all() },
  { key: 'admin', name: 'Administrator', description: 'Manages the workspace and its people', isOwner: false, perms: all() },
  {
    key: 'agent',
    name: 'Agent',
    description: 'Works tickets and contacts',
    isOwner: false,
    perms: [
      ...crud('dashboard', ['read']),
      ...crud('ticket', ['create', 'read', 'update']),
      ...crud('ticket_status', ['read']),
      ...crud('sla_policy', ['read']),
      ...crud('contact', ['create', 'read', 'update']),
      ...crud('agent', ['read']),
      ...crud('chat', ['create', 'read', 'update']),
      ...crud('knowledge_base', ['read']),
      ...crud('report', ['read']),
    ],
  },
  {
    key: 'watcher',
    name: 'Watcher',
    description: 'Follows tickets without working them',
    isOwner: false,
    perms: [
      ...crud('dashboard', ['read']),
      ...crud('ticket', ['read']),
      ...crud('ticket_status', ['read']),
      ...crud('contact', ['read']),
      ...crud('agent', ['read']),
      ...crud('chat', ['read']),
    ],
  },
];

export const DEFAULT_STATUSES: { name: string; system: number }[] = [
  { name: 'Open', system: 0 },
  { name: 'In Progress', system: 1 },
  { name: 'Waiting for Customer', system: 2 },
  { name: 'Resolved', system: 3 },
  { name: 'Closed', system: 4 },
];

export const DEFAULT_SLA: { name: string; priority: number; response: number; resolution: number; warn: number }[] = [
  { name: 'Standard', priority: 0, response: 480, resolution: 4320, warn: 120 },
  { name: 'Priority', priority: 1, response: 240, resolution: 1440, warn: 60 },
  { name: 'High priority', priority: 2, response: 60, resolution: 480, warn: 30 },
  { name: 'Critical', priority: 3, response: 15, resolution: 120, warn: 10 },
];

export interface NewOrg {
  id: string;
  appId: string;
  name: string;
  nickName: string;
  tenant: number;
  email: string;
  phone: string;
  address: Record<string, unknown>;
  ticketPrefix: string;
  ownerUserId: string;
  ownerEmail: string;
  ownerName: string;
  ownerUsername: string;
  plan?: { name: string; baseMb: number; unlimited: boolean };
  statuses?: { name: string; system: number }[];
  now: number;
}

/** Inserts the organization and its starting records; answers the ids made. */
export function insertOrganization(store: Store, o: NewOrg, id: () => string) {
  const plan = o.plan ?? { name: 'Starter', baseMb: 1024, unlimited: false };
  store.run(
    `INSERT INTO organizations (id, app_id, name, nick_name, tenant, email, phone_number, address, plan_name, base_mb, unlimited_storage,
       ticket_prefix, owner_user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    o.id,
    o.appId,
    o.name,
    o.nickName,
    o.tenant,
    o.email,
    o.phone,
    JSON.stringify(o.address),
    plan.name,
    plan.baseMb,
    plan.unlimited ? 1 : 0,
    o.ticketPrefix,
    o.ownerUserId,
    o.now,
  );
  const roles: Record<string, string> = {};
  for (const role of DEFAULT_ROLES) {
    const rid = id();
    roles[role.key] = rid;
    store.run(
      'INSERT INTO roles (id, org_id, name, description, is_owner) VALUES (?, ?, ?, ?, ?)',
      rid,
      o.id,
      role.name,
      role.description,
      role.isOwner ? 1 : 0,
    );
    for (const [res, act] of role.perms) store.run('INSERT INTO role_permissions (role_id, resource, action) VALUES (?, ?, ?)', rid, res, act);
  }
  const statuses: { id: string; name: string; system: number }[] = [];
  (o.statuses ?? DEFAULT_STATUSES).forEach((s, i) => {
    const sid = id();
    statuses.push({ id: sid, ...s });
    store.run(
      'INSERT INTO ticket_statuses (id, org_id, name, order_number, system_status, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      sid,
      o.id,
      s.name,
      i + 1,
      s.system,
      o.now,
    );
  });
  const sla: Record<number, string> = {};
  for (const p of DEFAULT_SLA) {
    const pid = id();
    sla[p.priority] = pid;
    store.run(
      `INSERT INTO sla_policies (id, org_id, name, priority, response_time, resolution_time, warn_before_minutes, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      pid,
      o.id,
      p.name,
      p.priority,
      p.response,
      p.resolution,
      p.warn,
      o.now,
    );
  }
  const ownerAgentId = id();
  store.run(
    `INSERT INTO agents (id, org_id, user_id, email, name, role_id, participant_type, username, designation, created_at)
     VALUES (?, ?, ?, ?, ?, ?, 2, ?, 'Owner', ?)`,
    ownerAgentId,
    o.id,
    o.ownerUserId,
    o.ownerEmail,
    o.ownerName,
    roles.owner,
    o.ownerUsername,
    o.now,
  );
  store.run('INSERT INTO availability (agent_id, org_id, available, reason, changed_at) VALUES (?, ?, 0, ?, NULL)', ownerAgentId, o.id, 'manual');
  insertDefaultAttributes(store, o.id, o.ownerName, o.now);
  return { roles, statuses, sla, ownerAgentId };
}
