// Custom-field definitions per organization and entity type, and the values
// stored per record. Values are checked against their definition's type.
import { newId } from '../auth/crypto';
import type { Ctx } from '../context';
import { badRequest, conflict, created, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, bool, type Check, FieldError, oneOf, opt, qEnum, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { caller, type Caller } from './caller';

export const ENTITY_TYPES = ['contact', 'organization', 'ticket'] as const;
export type EntityType = (typeof ENTITY_TYPES)[number];

export const FIELD_TYPES = [
  'text',
  'number',
  'date',
  'select',
  'multi_select',
  'radio',
  'checkbox',
  'email',
  'phone',
  'url',
  'multi_line',
  'decimal',
  'datetime',
] as const;
type FieldType = (typeof FIELD_TYPES)[number];
const CHOICE_TYPES: readonly string[] = ['select', 'multi_select', 'radio'];

interface Option {
  label: string;
  value: string;
  color: string;
  is_active: boolean;
}

interface DefinitionRow {
  id: string;
  entity_type: EntityType;
  name: string;
  label: string;
  field_type: FieldType;
  placeholder: string;
  is_required: number;
  options: string;
  entry_status: number;
  default_value: string;
  tooltip: string;
  field_label: string;
  created_at: number;
}

const DEFAULT_COLOR = '#6b7280';
const HEX = /^#[0-9a-fA-F]{6}$/;

/** The stored value of an option: its label lower-cased, runs of blanks as one underscore. */
export const optionValue = (label: string) => label.trim().toLowerCase().replace(/\s+/g, '_');

// Options arrive as objects, or as plain labels from older clients.
const option: Check<Option> = (v, name) => {
  if (typeof v === 'string') {
    const label = str({ min: 1, max: 200 })(v, name);
    return { label, value: optionValue(label), color: DEFAULT_COLOR, is_active: true };
  }
  if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new FieldError(`${name} must be an option or a label`);
  const o = v as Record<string, unknown>;
  const label = str({ min: 1, max: 200 })(o.label, `${name}.label`);
  const value = o.value === undefined || o.value === null || o.value === '' ? optionValue(label) : str({ min: 1, max: 200 })(o.value, `${name}.value`);
  if (value.includes(',')) throw new FieldError(`${name}.value must not contain a comma`);
  const color =
    o.color === undefined || o.color === null || o.color === ''
      ? DEFAULT_COLOR
      : str({ pattern: HEX, patternMessage: `${name}.color must be a colour like #6b7280` })(o.color, `${name}.color`);
  return { label, value, color, is_active: opt(bool())(o.is_active, `${name}.is_active`) ?? true };
};

const optText = (max: number): Check<string | undefined> => opt(str({ max, trim: false }));

const definitionShape = {
  name: str({ min: 1, max: 100 }),
  label: str({ min: 1, max: 200 }),
  field_type: oneOf(FIELD_TYPES),
  placeholder: optText(200),
  is_required: opt(bool()),
  entity_type: oneOf(ENTITY_TYPES),
  options: opt(arrayOf(option, { max: 200 })),
  default_value: optText(2000),
  tooltip: optText(500),
  field_label: optText(200),
};

function definitionJson(d: DefinitionRow) {
  return {
    id: d.id,
    name: d.name,
    label: d.label,
    field_type: d.field_type,
    placeholder: d.placeholder,
    is_required: d.is_required === 1,
    entity_type: d.entity_type,
    options: JSON.parse(d.options) as Option[],
    entry_status: d.entry_status,
    default_value: d.default_value,
    tooltip: d.tooltip,
    field_label: d.field_label,
    created_at: new Date(d.created_at).toISOString(),
  };
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const DATETIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const PHONE = /^\+?[0-9 ()\-.]{3,32}$/;
const NUMBER = /^-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;

function validDate(text: string): boolean {
  const [y, m, d] = text.slice(0, 10).split('-').map(Number);
  const t = new Date(Date.UTC(y, m - 1, d));
  return t.getUTCFullYear() === y && t.getUTCMonth() === m - 1 && t.getUTCDate() === d;
}

/** Why `value` does not fit the definition, or null when it does. An empty value always fits (it clears the field). */
export function valueProblem(d: { field_type: string; label: string; options: Option[] }, value: string): string | null {
  if (value === '') return null;
  const values = d.options.map((o) => o.value);
  switch (d.field_type) {
    case 'number':
    case 'decimal':
      return NUMBER.test(value.trim()) ? null : `${d.label} must be a number`;
    case 'date':
      return DATE.test(value) && validDate(value) ? null : `${d.label} must be a date (YYYY-MM-DD)`;
    case 'datetime':
      return DATETIME.test(value) && validDate(value) ? null : `${d.label} must be a date and time (YYYY-MM-DDTHH:MM)`;
    case 'checkbox':
      return value === 'true' || value === 'false' ? null : `${d.label} must be true or false`;
    case 'select':
    case 'radio':
      return values.includes(value) ? null : `${d.label} must be one of its options`;
    case 'multi_select': {
      const parts = value.split(',');
      if (parts.some((p) => !values.includes(p))) return `${d.label} must list only its options, separated by commas`;
      return new Set(parts).size === parts.length ? null : `${d.label} lists an option twice`;
    }
    case 'email':
      return EMAIL.test(value.trim()) ? null : `${d.label} must be an e-mail address`;
    case 'phone':
      return PHONE.test(value.trim()) ? null : `${d.label} must be a phone number`;
    case 'url':
      try {
        const u = new URL(value.trim());
        return u.protocol === 'http:' || u.protocol === 'https:' ? null : `${d.label} must be an http or https address`;
      } catch {
        return `${d.label} must be an http or https address`;
      }
    default:
      return null;
  }
}

export function registerCustomFields(ctx: Ctx, r: Router, tenant: number): void {
  const definition = (req: Request, c: Caller) => {
    const id = validateParam(req.params.id, uuid(), 'custom field id');
    const d = ctx.store.get<DefinitionRow>('SELECT * FROM custom_fields WHERE id = ? AND org_id = ?', id, c.org.id);
    if (!d) throw notFound('Custom field not found');
    return d;
  };
  const list = (req: Request, onlyActive: boolean) => {
    const c = caller(ctx, tenant, req);
    const q = validateQuery(req.query, { entity_type: qEnum(ENTITY_TYPES) });
    if (!q.entity_type) throw badRequest('Invalid query: entity_type is required (contact, organization or ticket)');
    const rows = ctx.store.all<DefinitionRow>(
      `SELECT * FROM custom_fields WHERE org_id = ? AND entity_type = ? ${onlyActive ? 'AND entry_status = 1' : ''} ORDER BY created_at, rowid`,
      c.org.id,
      q.entity_type,
    );
    return ok(rows.map(definitionJson), 'Custom fields');
  };
  const body = (req: Request) => {
    const b = validateBody(req.json(), definitionShape);
    const options = CHOICE_TYPES.includes(b.field_type) ? (b.options ?? []) : [];
    if (new Set(options.map((o) => o.value)).size !== options.length) throw badRequest('Invalid request: two options have the same value');
    return { ...b, options };
  };
  // name, label, field_type, placeholder, is_required and options, as both the insert and the update store them.
  const definitionColumns = (b: ReturnType<typeof body>) => [
    b.name,
    b.label,
    b.field_type,
    b.placeholder ?? '',
    b.is_required ? 1 : 0,
    JSON.stringify(b.options),
  ];
  const nameFree = (c: Caller, entity: string, name: string, except = '') => {
    if (ctx.store.get('SELECT 1 FROM custom_fields WHERE org_id = ? AND entity_type = ? AND name = ? AND id <> ?', c.org.id, entity, name, except))
      throw conflict(`A ${entity} field named ${name} already exists`);
  };

  r.get('/api/custom-fields', (req) => list(req, false));
  r.get('/api/custom-fields/active', (req) => list(req, true));

  r.post('/api/custom-fields', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    const b = body(req);
    nameFree(c, b.entity_type, b.name);
    const id = newId();
    ctx.store.run(
      `INSERT INTO custom_fields (id, org_id, entity_type, name, label, field_type, placeholder, is_required, options, entry_status, default_value, tooltip, field_label, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)`,
      id,
      c.org.id,
      b.entity_type,
      ...definitionColumns(b),
      b.default_value ?? '',
      b.tooltip ?? '',
      b.field_label ?? '',
      ctx.clock.now(),
    );
    return created(definitionJson(ctx.store.get<DefinitionRow>('SELECT * FROM custom_fields WHERE id = ?', id)!), 'Custom field created');
  });

  r.put('/api/custom-fields/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    const d = definition(req, c);
    const b = body(req);
    if (b.entity_type !== d.entity_type) throw badRequest('Invalid request: entity_type cannot change');
    nameFree(c, d.entity_type, b.name, d.id);
    ctx.store.run(
      `UPDATE custom_fields SET name = ?, label = ?, field_type = ?, placeholder = ?, is_required = ?, options = ?,
         default_value = COALESCE(?, default_value), tooltip = COALESCE(?, tooltip), field_label = COALESCE(?, field_label) WHERE id = ?`,
      ...definitionColumns(b),
      b.default_value ?? null,
      b.tooltip ?? null,
      b.field_label ?? null,
      d.id,
    );
    return ok(definitionJson(ctx.store.get<DefinitionRow>('SELECT * FROM custom_fields WHERE id = ?', d.id)!), 'Custom field updated');
  });

  r.put('/api/custom-fields/:id/toggle-active', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    const d = definition(req, c);
    ctx.store.run('UPDATE custom_fields SET entry_status = ? WHERE id = ?', d.entry_status === 1 ? 0 : 1, d.id);
    return ok(
      definitionJson(ctx.store.get<DefinitionRow>('SELECT * FROM custom_fields WHERE id = ?', d.id)!),
      d.entry_status === 1 ? 'Custom field deactivated' : 'Custom field activated',
    );
  });

  r.delete('/api/custom-fields/:id', (req) => {
    const c = caller(ctx, tenant, req);
    c.need('organization', 'update');
    const d = definition(req, c);
    ctx.store.tx(() => {
      ctx.store.run('DELETE FROM custom_field_values WHERE field_definition_id = ?', d.id);
      ctx.store.run('DELETE FROM custom_fields WHERE id = ?', d.id);
    });
    return ok(undefined, 'Custom field deleted');
  });

  // Values of one record. The record must belong to the caller's organization.
  const record = (req: Request, write: boolean) => {
    const c = caller(ctx, tenant, req);
    const entity = validateParam(req.params.entity, oneOf(ENTITY_TYPES), 'entity type') as EntityType;
    const id = validateParam(req.params.id, uuid(), 'record id');
    const action = write ? 'update' : 'read';
    if (entity === 'ticket') {
      c.need('ticket', action);
      if (!ctx.store.get('SELECT 1 FROM tickets WHERE id = ? AND org_id = ?', id, c.org.id)) throw notFound('Ticket not found');
    } else {
      c.need('contact', action);
      const sql =
        entity === 'organization'
          ? 'SELECT 1 FROM contacts WHERE id = ? AND org_id = ? AND type = 1'
          : 'SELECT 1 FROM contacts WHERE id = ? AND org_id = ? AND type <> 1';
      if (!ctx.store.get(sql, id, c.org.id)) throw notFound(entity === 'organization' ? 'Organization not found' : 'Contact not found');
    }
    return { c, entity, id };
  };
  const values = (entity: string, id: string) =>
    ctx.store.all<{ field_definition_id: string; value: string }>(
      'SELECT field_definition_id, value FROM custom_field_values WHERE entity = ? AND entity_id = ? ORDER BY field_definition_id',
      entity,
      id,
    );

  r.get('/api/custom-field-values/:entity/:id', (req) => {
    const { entity, id } = record(req, false);
    return ok(values(entity, id), 'Custom field values');
  });

  r.put('/api/custom-field-values/:entity/:id', (req) => {
    const { c, entity, id } = record(req, true);
    const raw = req.json();
    if (!Array.isArray(raw)) throw badRequest('The request body must be a JSON list of { field_definition_id, value }');
    if (raw.length > 500) throw badRequest('Invalid request: at most 500 values at once');
    const entries = raw.map((x, i) => ({ i, ...validateBody(x, { field_definition_id: uuid(), value: str({ max: 10000, trim: false }) }) }));
    const problems: string[] = [];
    const seen = new Set<string>();
    const checked = entries.map((e) => {
      const defId = e.field_definition_id;
      if (seen.has(defId)) problems.push(`[${e.i}] names a field twice`);
      seen.add(defId);
      const d = ctx.store.get<DefinitionRow>('SELECT * FROM custom_fields WHERE id = ? AND org_id = ? AND entity_type = ?', defId, c.org.id, entity);
      if (!d) {
        problems.push(`[${e.i}] is not a ${entity} field of this organization`);
        return { defId, value: e.value };
      }
      const problem = valueProblem({ field_type: d.field_type, label: d.label, options: JSON.parse(d.options) as Option[] }, e.value);
      if (problem) problems.push(problem);
      return { defId, value: e.value };
    });
    if (problems.length > 0) throw badRequest(`Invalid values: ${problems.join('; ')}`);
    ctx.store.tx(() => {
      for (const e of checked) {
        if (e.value === '')
          ctx.store.run('DELETE FROM custom_field_values WHERE entity = ? AND entity_id = ? AND field_definition_id = ?', entity, id, e.defId);
        else
          ctx.store.run(
            `INSERT INTO custom_field_values (entity, entity_id, field_definition_id, value) VALUES (?, ?, ?, ?)
             ON CONFLICT (entity, entity_id, field_definition_id) DO UPDATE SET value = excluded.value`,
            entity,
            id,
            e.defId,
            e.value,
          );
      }
    });
    return ok(values(entity, id), 'Custom field values saved');
  });
}
