// Teams of agents. An agent may belong to several teams; removing a team
// leaves its agents in place.
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';
import { conflict, created, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, str, uuid, validateBody, validateParam } from '../http/validate';
import { caller, type Caller } from './caller';

interface TeamRow {
  id: string;
  name: string;
  created_at: number;
}

function teamsOf(ctx: Ctx, orgId: string, only?: string) {
  const teams = ctx.store.all<TeamRow>(
    `SELECT id, name, created_at FROM agent_teams WHERE org_id = ? ${only ? 'AND id = ?' : ''} ORDER BY name COLLATE NOCASE, created_at`,
    ...(only ? [orgId, only] : [orgId]),
  );
  const members = ctx.store.all<{ team_id: string; id: string; name: string; email: string }>(
    `SELECT m.team_id, a.id, a.name, a.email FROM agent_team_members m JOIN agents a ON a.id = m.agent_id
      JOIN agent_teams t ON t.id = m.team_id WHERE t.org_id = ? ORDER BY a.name = '', a.name COLLATE NOCASE, a.email`,
    orgId,
  );
  return teams.map((t) => {
    const list = members.filter((m) => m.team_id === t.id).map(({ id, name, email }) => ({ id, name, email }));
    return { id: t.id, name: t.name, member_count: list.length, members: list };
  });
}

const teamName = str({ min: 1, max: 100 });

export function registerTeams(ctx: Ctx, r: Router, tenant: number): void {
  const team = (req: Request, c: Caller) => {
    const id = validateParam(req.params.id, uuid(), 'team id');
    if (!ctx.store.get('SELECT 1 FROM agent_teams WHERE id = ? AND org_id = ?', id, c.org.id)) throw notFound('Team not found in this organization');
    return id;
  };
  const nameFree = (c: Caller, name: string, except = '') => {
    if (ctx.store.get('SELECT 1 FROM agent_teams WHERE org_id = ? AND name = ? COLLATE NOCASE AND id <> ?', c.org.id, name, except))
      throw conflict('A team with this name already exists');
  };

  r.get('/api/organizations/:org/agent-teams', (req) => {
    const c = caller(ctx, tenant, req);
    if (!c.can('insights', 'read')) c.need('agent', 'read');
    return ok(teamsOf(ctx, c.org.id), 'Teams');
  });

  r.post('/api/organizations/:org/agent-teams', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'update');
    const b = validateBody(req.json(), { name: teamName });
    nameFree(c, b.name);
    const id = newId();
    ctx.store.run('INSERT INTO agent_teams (id, org_id, name, created_at) VALUES (?, ?, ?, ?)', id, c.org.id, b.name, ctx.clock.now());
    return created(teamsOf(ctx, c.org.id, id)[0], 'Team created');
  });

  r.put('/api/organizations/:org/agent-teams/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'update');
    const id = team(req, c);
    const b = validateBody(req.json(), { name: teamName });
    nameFree(c, b.name, id);
    ctx.store.run('UPDATE agent_teams SET name = ? WHERE id = ?', b.name, id);
    return ok(teamsOf(ctx, c.org.id, id)[0], 'Team renamed');
  });

  r.put('/api/organizations/:org/agent-teams/:id/members', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'update');
    const id = team(req, c);
    const b = validateBody(req.json(), { agent_ids: arrayOf(uuid(), { max: 1000 }) });
    const ids = [...new Set(b.agent_ids)];
    const unknown = ids.filter((a) => !ctx.store.get('SELECT 1 FROM agents WHERE id = ? AND org_id = ?', a, c.org.id));
    if (unknown.length > 0) throw notFound(`Not agents of this organization: ${unknown.join(', ')}`);
    const now = ctx.clock.now();
    ctx.store.tx(() => {
      ctx.store.run('DELETE FROM agent_team_members WHERE team_id = ?', id);
      for (const a of ids) ctx.store.run('INSERT INTO agent_team_members (team_id, agent_id, added_at) VALUES (?, ?, ?)', id, a, now);
    });
    return ok(teamsOf(ctx, c.org.id, id)[0], 'Team members updated');
  });

  r.delete('/api/organizations/:org/agent-teams/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('agent', 'update');
    const id = team(req, c);
    ctx.store.run('DELETE FROM agent_teams WHERE id = ?', id);
    return ok(undefined, 'Team deleted');
  });
}
