// A small stand-in for the maker's project tracker: projects and their issues
// per organization, whether the workspace has connected and granted access to
// it, and the live details a ticket link reads from it.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';

export const TRACKER_APP = 'omberly-projects';

export interface ProjectRow {
  id: string;
  key: string;
  name: string;
}

export interface IssueRow {
  id: string;
  project_id: string;
  issue_key: string;
  title: string;
  description: string;
  status: string;
  priority: string;
  issue_type: string;
  assignee_name: string;
  reporter_name: string;
  due_date: string | null;
  updated_at: number;
  project_key: string;
  project_name: string;
}

const DEMO_PROJECTS = [
  { key: 'DESK', name: 'Desktop client' },
  { key: 'WEB', name: 'Web portal' },
];

/** The organization's access row; made on first use with the demo projects, connected and granted. */
export function accessOf(ctx: Ctx, orgId: string): { configured: boolean; granted: boolean } {
  let row = ctx.store.get<{ configured: number; granted: number }>('SELECT configured, granted FROM project_access WHERE org_id = ?', orgId);
  if (!row) {
    ctx.store.tx(() => {
      ctx.store.run('INSERT INTO project_access (org_id, configured, granted) VALUES (?, 1, 1)', orgId);
      for (const p of DEMO_PROJECTS) ctx.store.run('INSERT INTO projects (id, org_id, key, name) VALUES (?, ?, ?, ?)', newId(), orgId, p.key, p.name);
    });
    row = { configured: 1, granted: 1 };
  }
  return { configured: row.configured === 1, granted: row.granted === 1 };
}

export function setAccess(ctx: Ctx, orgId: string, configured: boolean, granted: boolean): void {
  accessOf(ctx, orgId);
  ctx.store.run('UPDATE project_access SET configured = ?, granted = ? WHERE org_id = ?', configured ? 1 : 0, granted ? 1 : 0, orgId);
}

export function projectsOf(ctx: Ctx, orgId: string): ProjectRow[] {
  accessOf(ctx, orgId);
  return ctx.store.all<ProjectRow>('SELECT id, key, name FROM projects WHERE org_id = ? ORDER BY key', orgId);
}

const ISSUE_SELECT = `SELECT i.id, i.project_id, i.issue_key, i.title, i.description, i.status, i.priority, i.issue_type, i.assignee_name,
  i.reporter_name, i.due_date, i.updated_at, p.key AS project_key, p.name AS project_name
  FROM project_issues i JOIN projects p ON p.id = i.project_id`;

export function issueByKey(ctx: Ctx, orgId: string, key: string): IssueRow | undefined {
  return ctx.store.get<IssueRow>(`${ISSUE_SELECT} WHERE i.issue_key = ? AND p.org_id = ?`, key, orgId);
}

/** Opens a bug in the project; its key is the project key and the next number. */
export function openIssue(ctx: Ctx, projectId: string, title: string, description: string, reporter: string): IssueRow {
  const id = newId();
  ctx.store.tx(() => {
    const p = ctx.store.get<{ key: string; next_issue: number }>('SELECT key, next_issue FROM projects WHERE id = ?', projectId)!;
    ctx.store.run('UPDATE projects SET next_issue = next_issue + 1 WHERE id = ?', projectId);
    ctx.store.run(
      `INSERT INTO project_issues (id, project_id, issue_key, title, description, status, issue_type, reporter_name, updated_at)
       VALUES (?, ?, ?, ?, ?, 'to_do', 'bug', ?, ?)`,
      id,
      projectId,
      `${p.key}-${p.next_issue}`,
      title,
      description,
      reporter,
      ctx.clock.now(),
    );
  });
  return ctx.store.get<IssueRow>(`${ISSUE_SELECT} WHERE i.id = ?`, id)!;
}

export function remoteJson(i: IssueRow) {
  return {
    title: i.title,
    status: i.status,
    priority: i.priority,
    issue_type: i.issue_type,
    project_name: i.project_name,
    project_key: i.project_key,
    assignee_name: i.assignee_name,
    developer_name: i.assignee_name,
    reporter_name: i.reporter_name,
    due_date: i.due_date,
    updated_at: iso(i.updated_at),
    description: i.description,
  };
}

export function isFinished(status: string): boolean {
  const s = status.trim().toLowerCase();
  return s === 'done' || s === 'closed';
}
