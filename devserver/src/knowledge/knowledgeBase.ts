// The knowledge base: questions and answers with tags, a product and a visibility, and the
// similarity search that customer-facing help search uses (public entries only).
import { newId } from '../auth/crypto';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { created, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, type Check, FieldError, opt, pageQuery, qBool, qStr, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller } from '../tenant/caller';
import { likePattern, tablePage } from '../tenant/common';

/** The products this server knows; "general" covers every product. */
export const PRODUCTS = [
  { value: 'general', label: 'All products', general: true },
  { value: 'help-desk', label: 'Help desk', general: false },
  { value: 'billing', label: 'Billing portal', general: false },
  { value: 'mobile', label: 'Mobile app', general: false },
] as const;

interface EntryRow {
  id: string;
  org_id: string;
  question: string;
  answer: string;
  link: string;
  tags: string;
  visibility: string | null;
  product: string | null;
  created_at: number;
  updated_at: number;
}

function tagsOf(row: Pick<EntryRow, 'tags'>): string[] {
  try {
    const v: unknown = JSON.parse(row.tags);
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

/** A product the tags name (by value or label), for entries that have none yet. */
function suggestion(tags: string[]): string {
  const words = new Set(tags.map((t) => t.trim().toLowerCase()));
  return PRODUCTS.find((p) => !p.general && (words.has(p.value) || words.has(p.label.toLowerCase())))?.value ?? '';
}

function entryJson(row: EntryRow) {
  const tags = tagsOf(row);
  const needs = !row.product;
  return {
    id: row.id,
    question: row.question,
    answer: row.answer,
    link: row.link,
    tags,
    visibility: row.visibility ?? '',
    product: row.product ?? '',
    needs_product: needs,
    suggested_product: needs ? suggestion(tags) : '',
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
  };
}

const visibility: Check<'internal' | 'public' | undefined> = (v, name) => {
  if (v === undefined || v === null || v === '') return undefined;
  const s = typeof v === 'string' ? v.trim().toLowerCase() : '';
  if (s !== 'internal' && s !== 'public') throw new FieldError(`${name} must be internal or public`);
  return s;
};

const product: Check<string | undefined> = (v, name) => {
  if (v === undefined || v === null || v === '') return undefined;
  const s = str({ max: 100 })(v, name);
  if (!PRODUCTS.some((p) => p.value === s)) throw new FieldError(`${name} must be one of ${PRODUCTS.map((p) => p.value).join(', ')}`);
  return s;
};

const link: Check<string | undefined> = (v, name) => {
  if (v === undefined || v === null) return undefined;
  const s = str({ max: 2000 })(v, name);
  if (s !== '' && !/^https?:\/\/[^\s]+$/i.test(s)) throw new FieldError(`${name} must be an http or https address`);
  return s;
};

const entryShape = {
  question: str({ min: 1, max: 500 }),
  answer: str({ min: 1, max: 20_000 }),
  link,
  tags: opt(arrayOf(str({ max: 60 }), { max: 50 })),
  visibility,
  product,
};

export function registerKnowledgeBase(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: 'read' | 'create' | 'update' | 'delete') => {
    const c = caller(ctx, tenant, req);
    c.need('knowledge_base', action);
    return c;
  };
  const entryOf = (orgId: string, req: Request) => {
    const id = validateParam(req.params.id, uuid(), 'entry id');
    const row = ctx.store.get<EntryRow>('SELECT * FROM knowledge_entries WHERE id = ? AND org_id = ?', id, orgId);
    if (!row) throw notFound('Knowledge base entry not found');
    return row;
  };
  const cleanTags = (tags: string[] | undefined) => [...new Set((tags ?? []).map((t) => t.trim()).filter((t) => t !== ''))];

  r.get('/api/knowledge-base', (req) => {
    const c = who(req, 'read');
    const q = validateQuery(req.query, {
      ...pageQuery,
      q: qStr({ max: 200 }),
      visibility,
      product: qStr({ max: 100 }),
      needs_product: qBool(),
    });
    const where = ['org_id = @org'];
    const params: Record<string, unknown> = { org: c.org.id };
    if (q.q) {
      params.q = likePattern(q.q);
      where.push(`(question LIKE @q ESCAPE '\\' OR answer LIKE @q ESCAPE '\\' OR tags LIKE @q ESCAPE '\\')`);
    }
    if (q.visibility === 'public') where.push(`visibility = 'public'`);
    else if (q.visibility === 'internal') where.push(`COALESCE(visibility, '') <> 'public'`);
    if (q.needs_product) where.push(`COALESCE(product, '') = ''`);
    else if (q.product) {
      params.product = q.product;
      where.push('product = @product');
    }
    const { rows, total } = tablePage<EntryRow>(ctx, 'knowledge_entries', where.join(' AND '), 'updated_at DESC, rowid DESC', params, q);
    return ok(pageOf(rows.map(entryJson), q.page, q.limit, total), 'Knowledge base');
  });

  r.get('/api/knowledge-base/products', (req) => {
    who(req, 'read');
    return ok(
      PRODUCTS.map((p) => ({ ...p })),
      'Products',
    );
  });

  r.post('/api/knowledge-base/create', (req) => {
    const c = who(req, 'create');
    const b = validateBody(req.json(), entryShape);
    const id = newId();
    const now = ctx.clock.now();
    ctx.store.run(
      `INSERT INTO knowledge_entries (id, org_id, question, answer, link, tags, visibility, product, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      id,
      c.org.id,
      b.question,
      b.answer,
      b.link ?? '',
      JSON.stringify(cleanTags(b.tags)),
      b.visibility ?? 'internal',
      b.product ?? null,
      now,
      now,
    );
    return created(entryJson(entryOf(c.org.id, { ...req, params: { id } })), 'Entry created');
  });

  r.get('/api/knowledge-base/:id', (req) => {
    const c = who(req, 'read');
    return ok(entryJson(entryOf(c.org.id, req)), 'Entry');
  });

  r.put('/api/knowledge-base/:id', (req) => {
    const c = who(req, 'update');
    const row = entryOf(c.org.id, req);
    const b = validateBody(req.json(), entryShape);
    ctx.store.run(
      'UPDATE knowledge_entries SET question = ?, answer = ?, link = ?, tags = ?, visibility = ?, product = ?, updated_at = ? WHERE id = ?',
      b.question,
      b.answer,
      b.link ?? '',
      JSON.stringify(cleanTags(b.tags)),
      b.visibility ?? row.visibility,
      b.product ?? row.product,
      ctx.clock.now(),
      row.id,
    );
    return ok(entryJson(entryOf(c.org.id, req)), 'Entry updated');
  });

  r.delete('/api/knowledge-base/:id', (req) => {
    const c = who(req, 'delete');
    const row = entryOf(c.org.id, req);
    ctx.store.run('DELETE FROM knowledge_entries WHERE id = ?', row.id);
    return ok({ id: row.id }, 'Entry deleted');
  });
}

// Similarity search. The server's embedding is a hashed bag of words (lower-cased, common
// words dropped, a plural "s" folded): enough for matching questions phrased alike, and it
// needs no outside service.
const STOP = new Set(
  'a an and are as at be by can do does for from how i if in is it me my of on or our the to we what when where which who why with you your'.split(' '),
);
const DIMENSIONS = 512;

function words(text: string): string[] {
  return (text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []).filter((w) => !STOP.has(w)).map((w) => (w.length > 3 && w.endsWith('s') ? w.slice(0, -1) : w));
}

export function embed(text: string): Float64Array {
  const v = new Float64Array(DIMENSIONS);
  for (const w of words(text)) {
    let h = 2166136261;
    for (let i = 0; i < w.length; i++) h = Math.imul(h ^ w.charCodeAt(i), 16777619);
    v[(h >>> 0) % DIMENSIONS] += 1;
  }
  return v;
}

export function cosine(a: Float64Array, b: Float64Array): number {
  let dot = 0,
    na = 0,
    nb = 0;
  for (let i = 0; i < a.length; i++) {
    dot += a[i] * b[i];
    na += a[i] * a[i];
    nb += b[i] * b[i];
  }
  return na === 0 || nb === 0 ? 0 : dot / Math.sqrt(na * nb);
}

/** Public entries whose question and tags are at least `threshold` alike to `query`, best first. */
export function searchPublic(ctx: Ctx, orgId: string, query: string, threshold: number, limit: number) {
  const q = embed(query);
  const rows = ctx.store.all<EntryRow>(`SELECT * FROM knowledge_entries WHERE org_id = ? AND visibility = 'public'`, orgId);
  return rows
    .map((row) => ({ row, similarity: cosine(q, embed(`${row.question} ${tagsOf(row).join(' ')}`)) }))
    .filter((x) => x.similarity >= threshold)
    .sort((a, b) => b.similarity - a.similarity)
    .slice(0, limit)
    .map(({ row, similarity }) => ({
      id: row.id,
      question: row.question,
      answer: row.answer,
      link: row.link,
      tags: tagsOf(row),
      similarity: Math.round(similarity * 1000) / 1000,
    }));
}
