// Helpers shared by the tenant families: notifications for users, the SQL-safe LIKE pattern and
// one page of a table's matching rows.
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';

export function likePattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

/**
 * One page of a table's rows that match `where`, with how many match in all. The table, the
 * condition and the order are the caller's own SQL; every value goes in through `params`.
 */
export function tablePage<T>(
  ctx: Ctx,
  table: string,
  where: string,
  order: string,
  params: Record<string, unknown>,
  q: { page: number; limit: number },
): { rows: T[]; total: number } {
  const total = ctx.store.get<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE ${where}`, params)!.n;
  const rows = ctx.store.all<T>(`SELECT * FROM ${table} WHERE ${where} ORDER BY ${order} LIMIT @limit OFFSET @offset`, {
    ...params,
    limit: q.limit,
    offset: (q.page - 1) * q.limit,
  });
  return { rows, total };
}

/** Stores a notification for each user (except `exceptUserId`). */
export function notify(
  ctx: Ctx,
  orgId: string,
  userIds: (string | null | undefined)[],
  n: { type: string; title: string; body: string; ticketId: string | null },
  exceptUserId?: string,
): void {
  const now = ctx.clock.now();
  for (const uid of new Set(userIds)) {
    if (!uid || uid === exceptUserId) continue;
    ctx.store.run(
      'INSERT INTO notifications (id, org_id, user_id, type, title, body, ticket_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
      newId(),
      orgId,
      uid,
      n.type,
      n.title,
      n.body,
      n.ticketId,
      now,
    );
  }
}

/** User ids of the assignee and the participants of a ticket. */
export function ticketPeople(ctx: Ctx, ticketId: string): string[] {
  return ctx.store
    .all<{ user_id: string | null }>(
      `SELECT a.user_id FROM tickets t JOIN agents a ON a.id = t.assigned_agent_id WHERE t.id = ?
       UNION SELECT a.user_id FROM ticket_participants p JOIN agents a ON a.id = p.agent_id WHERE p.ticket_id = ?`,
      ticketId,
      ticketId,
    )
    .map((r) => r.user_id)
    .filter((x): x is string => !!x);
}

export function memberUserIds(ctx: Ctx, orgId: string, onlyWorkers = false): string[] {
  return ctx.store
    .all<{ user_id: string }>(
      `SELECT user_id FROM agents WHERE org_id = ? AND status = 0 AND user_id IS NOT NULL ${onlyWorkers ? 'AND participant_type = 2' : ''}`,
      orgId,
    )
    .map((r) => r.user_id);
}
