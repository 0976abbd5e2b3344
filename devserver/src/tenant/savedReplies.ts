// Saved replies, per organization: a title and a text with placeholders that the
// composer fills in. Agents who may read tickets list them; changing them takes the
// same right as the ticket settings.
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { conflict, created, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { qStr, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';
import { likePattern } from './common';

interface ReplyRow {
  id: string;
  title: string;
  body: string;
  created_at: number;
  updated_at: number;
}

const replyJson = (r: ReplyRow) => ({ id: r.id, title: r.title, body: r.body, created_at: iso(r.created_at), updated_at: iso(r.updated_at) });

/** How many one organization may keep: the composer lists them all. */
export const MAX_SAVED_REPLIES = 500;

const body = {
  title: str({ min: 1, max: 100 }),
  body: str({ min: 1, max: 5000 }),
};

export function registerSavedReplies(ctx: Ctx, r: Router, tenant: number): void {
  const reader = (req: Request): Caller => {
    const c = caller(ctx, tenant, req);
    if (!c.can('organization', 'update')) c.need('ticket', 'read');
    return c;
  };
  const writer = (req: Request): Caller => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    return c;
  };
  const load = (c: Caller, id: string) => {
    const row = ctx.store.get<ReplyRow>('SELECT id, title, body, created_at, updated_at FROM saved_replies WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!row) throw notFound('Saved reply not found');
    return row;
  };
  const titleTaken = (c: Caller, title: string, exceptId: string | null) =>
    !!ctx.store.get('SELECT 1 FROM saved_replies WHERE org_id = ? AND title = ? COLLATE NOCASE AND id IS NOT ?', c.org.id, title, exceptId);

  r.get('/api/saved-replies', (req) => {
    const c = reader(req);
    const q = validateQuery(req.query, { q: qStr({ max: 100 }) });
    const rows = q.q
      ? ctx.store.all<ReplyRow>(
          `SELECT id, title, body, created_at, updated_at FROM saved_replies WHERE org_id = ? AND (title LIKE ? ESCAPE '\\' OR body LIKE ? ESCAPE '\\') ORDER BY title COLLATE NOCASE`,
          c.org.id,
          likePattern(q.q),
          likePattern(q.q),
        )
      : ctx.store.all<ReplyRow>('SELECT id, title, body, created_at, updated_at FROM saved_replies WHERE org_id = ? ORDER BY title COLLATE NOCASE', c.org.id);
    return ok({ items: rows.map(replyJson) }, 'Saved replies');
  });

  r.post('/api/saved-replies', (req) => {
    const c = writer(req);
    const b = validateBody(req.json(), body);
    const title = b.title.trim();
    if (titleTaken(c, title, null)) throw conflict('A saved reply with this title already exists');
    const count = ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM saved_replies WHERE org_id = ?', c.org.id)!.n;
    if (count >= MAX_SAVED_REPLIES) throw conflict(`An organization keeps at most ${MAX_SAVED_REPLIES} saved replies; delete one first`);
    const id = newId();
    const now = ctx.clock.now();
    ctx.store.run(
      'INSERT INTO saved_replies (id, org_id, title, body, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
      id,
      c.org.id,
      title,
      b.body,
      now,
      now,
    );
    return created(replyJson(load(c, id)), 'Saved reply created');
  });

  r.put('/api/saved-replies/:id', (req) => {
    const c = writer(req);
    const row = load(c, validateParam(req.params.id, uuid(), 'saved reply id'));
    const b = validateBody(req.json(), body);
    const title = b.title.trim();
    if (titleTaken(c, title, row.id)) throw conflict('A saved reply with this title already exists');
    ctx.store.run('UPDATE saved_replies SET title = ?, body = ?, updated_at = ? WHERE id = ?', title, b.body, ctx.clock.now(), row.id);
    return ok(replyJson(load(c, row.id)), 'Saved reply updated');
  });

  r.delete('/api/saved-replies/:id', (req) => {
    const c = writer(req);
    const row = load(c, validateParam(req.params.id, uuid(), 'saved reply id'));
    ctx.store.run('DELETE FROM saved_replies WHERE id = ?', row.id);
    return ok(undefined, 'Saved reply deleted');
  });
}
