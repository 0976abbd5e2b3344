// Attributes of a workspace: small lookup lists by kind (labels of e-mails, phones and
// addresses, tags, units, payment terms) that the contact forms offer.
import { newId } from '../auth/crypto';
import { displayName } from '../auth/tokens';
import { iso } from '../clock';
import { ATTRIBUTE_KINDS, ENTRY_STATUSES, ENTRY_TYPES } from '../db/attributes';
import type { Store } from '../db/store';
import type { Ctx } from '../context';
import { badRequest, conflict, created, notFound, ok, pageOf } from '../http/envelope';
import { FieldError, type Check, int, intLike, pageQuery, qInt, qUuid, str, validateBody, validateQuery } from '../http/validate';
import type { Request, Router } from '../http/router';
import { caller } from './caller';
import { tablePage } from './common';

export interface AttributeRow {
  id: string;
  org_id: string;
  attribute_type: number;
  name: string;
  description: string;
  entry_type: number;
  entry_status: number;
  created_by: string;
  created_at: number;
}

/** The well-known default label ids of the e-mail, phone and address kinds, which every workspace answers to. */
export const DEFAULT_LABEL_IDS: Record<number, string> = {
  0: '37e32dbd-0769-44c6-8a70-818f94c0daa9',
  1: 'd019d7f3-c5ae-4d85-8ed1-223a6087ffea',
  2: 'fc66be9d-9756-410a-b012-4b7e7c9d5c44',
};

/** The attributes of a kind in their order: default entries first, then by creation. */
export function attributesOf(store: Store, orgId: string, kind: number, activeOnly = true): AttributeRow[] {
  return store.all<AttributeRow>(
    `SELECT * FROM attributes WHERE org_id = ? AND attribute_type = ? ${activeOnly ? 'AND entry_status = 0' : ''} ORDER BY entry_type, created_at, rowid`,
    orgId,
    kind,
  );
}

/** An attribute of a kind by id; the kind's well-known default id names the workspace's first one. */
export function resolveAttribute(store: Store, orgId: string, kind: number, id: string): AttributeRow | undefined {
  if (DEFAULT_LABEL_IDS[kind] === id.toLowerCase()) return attributesOf(store, orgId, kind)[0];
  return store.get<AttributeRow>('SELECT * FROM attributes WHERE org_id = ? AND attribute_type = ? AND id = ?', orgId, kind, id.toLowerCase());
}

const attributeJson = (a: AttributeRow) => ({
  id: a.id,
  name: a.name,
  label: a.name,
  description: a.description,
  attribute_type: ATTRIBUTE_KINDS[a.attribute_type] ?? String(a.attribute_type),
  entry_type: ENTRY_TYPES[a.entry_type] ?? 'Custom',
  entry_status: ENTRY_STATUSES[a.entry_status] ?? 'Inactive',
  created_by: a.created_by,
  created_at: iso(a.created_at),
});

const kindCheck = int({ min: 0, max: 5 });
const flag: Check<number> = (v, name) => {
  const n = intLike()(v, name);
  if (n !== 0 && n !== 1) throw new FieldError(`${name} must be 0 or 1`);
  return n;
};
const kindQuery = qInt({ min: 0, max: 5 });

export function registerAttributes(ctx: Ctx, r: Router, tenant: number): void {
  // The forms of every agent read the labels; the settings screen needs the organization's rights.
  const settings = (req: Request, action: 'read' | 'update') => {
    const c = caller(ctx, tenant, req);
    c.need('organization', action);
    return c;
  };

  r.get('/api/attribute/type', (req) => {
    const c = caller(ctx, tenant, req);
    const q = validateQuery(req.query, { type: kindQuery });
    if (q.type === undefined) throw badRequest('Invalid query: type is required');
    return ok(attributesOf(ctx.store, c.org.id, q.type).map(attributeJson), 'Attributes');
  });

  r.get('/api/attribute/list', (req) => {
    const c = settings(req, 'read');
    const q = validateQuery(req.query, pageQuery);
    const kinds = req.query
      .getAll('types')
      .flatMap((v) => v.split(','))
      .map((v) => v.trim())
      .filter((v) => v !== '');
    if (kinds.some((k) => !/^[0-5]$/.test(k))) throw badRequest('Invalid query: types must be kinds from 0 to 5');
    const where = ['org_id = @org'];
    const params: Record<string, unknown> = { org: c.org.id };
    if (kinds.length > 0) {
      where.push(`attribute_type IN (${kinds.map((_, i) => `@k${i}`).join(', ')})`);
      kinds.forEach((k, i) => (params[`k${i}`] = Number(k)));
    }
    const { rows, total } = tablePage<AttributeRow>(ctx, 'attributes', where.join(' AND '), 'created_at DESC, rowid DESC', params, q);
    return ok(pageOf(rows.map(attributeJson), q.page, q.limit, total), 'Attributes');
  });

  const body = (req: Request) =>
    validateBody(req.json(), {
      name: str({ min: 1, max: 100 }),
      description: (v, n) => (v === undefined || v === null ? '' : str({ max: 500 })(v, n)),
      attribute_type: kindCheck,
      entry_type: flag,
      entry_status: flag,
    });

  const taken = (orgId: string, kind: number, name: string, except: string | null) =>
    ctx.store.get('SELECT 1 FROM attributes WHERE org_id = ? AND attribute_type = ? AND name = ? COLLATE NOCASE AND id IS NOT ?', orgId, kind, name, except);

  // One attribute addressed by `id` (and, for delete, its kind) in the query.
  const addressed = (req: Request, orgId: string, withKind: boolean) => {
    const q = validateQuery(req.query, { id: qUuid({ required: true }), attribute_type: kindQuery });
    const a = ctx.store.get<AttributeRow>('SELECT * FROM attributes WHERE org_id = ? AND id = ?', orgId, q.id!);
    if (!a || (withKind && q.attribute_type !== undefined && q.attribute_type !== a.attribute_type)) throw notFound('Attribute not found');
    return a;
  };

  r.post('/api/attribute', (req) => {
    const c = settings(req, 'update');
    const b = body(req);
    if (taken(c.org.id, b.attribute_type, b.name, null))
      throw conflict(`An attribute named "${b.name}" already exists for ${ATTRIBUTE_KINDS[b.attribute_type]}`);
    const row: AttributeRow = { id: newId(), org_id: c.org.id, ...b, created_by: displayName(c.user), created_at: ctx.clock.now() };
    ctx.store.run(
      'INSERT INTO attributes (id, org_id, attribute_type, name, description, entry_type, entry_status, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
      row.id,
      row.org_id,
      row.attribute_type,
      row.name,
      row.description,
      row.entry_type,
      row.entry_status,
      row.created_by,
      row.created_at,
    );
    return created(attributeJson(row), 'Attribute created');
  });

  r.put('/api/attribute', (req) => {
    const c = settings(req, 'update');
    const a = addressed(req, c.org.id, false);
    const b = body(req);
    if (taken(c.org.id, b.attribute_type, b.name, a.id))
      throw conflict(`An attribute named "${b.name}" already exists for ${ATTRIBUTE_KINDS[b.attribute_type]}`);
    ctx.store.run(
      'UPDATE attributes SET name = ?, description = ?, attribute_type = ?, entry_type = ?, entry_status = ? WHERE id = ?',
      b.name,
      b.description,
      b.attribute_type,
      b.entry_type,
      b.entry_status,
      a.id,
    );
    return ok(attributeJson({ ...a, ...b }), 'Attribute updated');
  });

  r.delete('/api/attribute', (req) => {
    const c = settings(req, 'update');
    const a = addressed(req, c.org.id, true);
    ctx.store.run('DELETE FROM attributes WHERE id = ?', a.id);
    return ok(undefined, 'Attribute deleted');
  });
}
