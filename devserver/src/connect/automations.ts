// The tenant server's side of connected apps: integration health, the automations it offers,
// the rules a workspace saves for them, and the endpoint where connected apps deliver their
// events. An incoming event is handled at most once: its record and whatever it creates are
// written in one transaction keyed by (organization, source app, event id).
import { timingSafeEqual } from 'node:crypto';
import { SCOPES } from '../../../ui/settings/api-integration/publicApi';
import { newId } from '../auth/crypto';
import { findUser } from '../auth/tokens';
import { iso } from '../clock';
import type { Ctx } from '../context';
import { HttpError, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { bool, type Check, object, opt, str, uuid, validateBody, validateParam } from '../http/validate';
import { caller, callerOf, type Caller } from '../tenant/caller';
import { createTicket } from '../tenant/tickets';
import { appBySlug, isConnected, signEvent } from './catalog';
import { outboxCounts, recentFailures } from './outbox';

interface Field {
  name: string;
  label: string;
  type: 'text' | 'enum' | 'bool' | 'int';
  required: boolean;
  options?: string[];
  source?: 'ticket_statuses';
  default?: string;
  description: string;
}

interface Action {
  key: string;
  label: string;
  description: string;
  event_types: string[];
  source_apps: string[];
  fields: Field[];
}

/** An object, kept whole (its members are the sender's). */
const anyObject: Check<Record<string, unknown>> = (v, name) => {
  object({})(v, name);
  return v as Record<string, unknown>;
};

const PRIORITIES = ['low', 'medium', 'high', 'urgent'];

export const ACTIONS: Action[] = [
  {
    key: 'create_ticket_from_form',
    label: 'Open a ticket for a website form',
    description: 'Each form sent from a Sitewright site opens a ticket in this workspace.',
    event_types: ['site.form_submitted'],
    source_apps: ['builder'],
    fields: [
      {
        name: 'title_prefix',
        label: 'Title prefix',
        type: 'text',
        required: false,
        default: 'Website form',
        description: 'Put before the form name in the ticket title.',
      },
      {
        name: 'priority',
        label: 'Priority',
        type: 'enum',
        required: true,
        options: PRIORITIES,
        default: 'medium',
        description: 'The priority of the new tickets.',
      },
      { name: 'status_id', label: 'Status', type: 'text', required: false, source: 'ticket_statuses', description: 'The status new tickets start in.' },
      {
        name: 'include_page_url',
        label: 'Include the page address',
        type: 'bool',
        required: false,
        description: 'Add the address of the page the form was sent from to the description.',
      },
      { name: 'max_per_hour', label: 'Tickets per hour at most', type: 'int', required: false, description: 'Leave empty for no limit.' },
    ],
  },
];

interface RuleRow {
  id: string;
  org_id: string;
  action_key: string;
  source_app: string;
  source_event_type: string;
  config: string;
  enabled: number;
  updated_at: number;
}

function ruleJson(r: RuleRow) {
  return {
    id: r.id,
    action_key: r.action_key,
    source_app: r.source_app,
    source_event_type: r.source_event_type,
    enabled: r.enabled === 1,
    config: JSON.parse(r.config) as Record<string, unknown>,
    updated_at: iso(r.updated_at),
  };
}

/** Checks a rule's config against its action's fields: the clean config, or each bad field's message. */
function checkConfig(ctx: Ctx, orgId: string, action: Action, config: Record<string, unknown>) {
  const fields: Record<string, string> = {};
  const clean: Record<string, unknown> = {};
  for (const name of Object.keys(config)) if (!action.fields.some((f) => f.name === name)) fields[name] = 'This automation has no such field';
  for (const f of action.fields) {
    const v = config[f.name];
    if (v === undefined || v === null || v === '') {
      if (f.required) fields[f.name] = `${f.label} is required`;
      continue;
    }
    if (f.type === 'bool') {
      if (typeof v !== 'boolean') fields[f.name] = `${f.label} must be true or false`;
      else clean[f.name] = v;
    } else if (f.type === 'int') {
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 1 || v > 10_000) fields[f.name] = `${f.label} must be a whole number from 1 to 10000`;
      else clean[f.name] = v;
    } else if (typeof v !== 'string' || v.trim().length > 100) {
      fields[f.name] = `${f.label} must be text of at most 100 characters`;
    } else if (f.type === 'enum' && !f.options!.includes(v.trim())) {
      fields[f.name] = `${f.label} must be one of ${f.options!.join(', ')}`;
    } else if (f.source === 'ticket_statuses' && !ctx.store.get('SELECT 1 FROM ticket_statuses WHERE id = ? AND org_id = ?', v.trim(), orgId)) {
      fields[f.name] = `${f.label} must be one of this workspace's statuses`;
    } else {
      clean[f.name] = v.trim();
    }
  }
  return { clean, fields };
}

interface Incoming {
  event_id: string;
  event_type: string;
  organization_id: string;
  source_ref?: string;
  data?: Record<string, unknown>;
}

function signatureValid(ctx: Ctx, slug: string, body: Buffer, header: unknown): boolean {
  if (typeof header !== 'string') return false;
  const given = Buffer.from(header);
  const expected = Buffer.from(signEvent(ctx, slug, body));
  return given.length === expected.length && timingSafeEqual(given, expected);
}

/** The workspace owner acting as the named automation: tickets it opens say where they came from. */
function automationCaller(ctx: Ctx, tenant: number, orgId: string, appName: string): Caller {
  const org = ctx.store.get<{ owner_user_id: string }>('SELECT owner_user_id FROM organizations WHERE id = ?', orgId)!;
  const user = findUser(ctx, org.owner_user_id);
  if (!user) throw new HttpError(409, 'The workspace has no owner to act for');
  const c = callerOf(ctx, tenant, { user, claims: {}, familyId: '' }, orgId);
  return { ...c, agent: { ...c.agent, name: `${appName} automation` } };
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

function runAction(ctx: Ctx, tenant: number, appName: string, rule: RuleRow, ev: Incoming): { outcome: string; target_ref?: string; error?: string } {
  const config = JSON.parse(rule.config) as Record<string, unknown>;
  const max = typeof config.max_per_hour === 'number' ? config.max_per_hour : null;
  if (max !== null) {
    const made = ctx.store.get<{ n: number }>(
      "SELECT COUNT(*) AS n FROM integration_deliveries WHERE org_id = ? AND source_app = ? AND outcome = 'ticket_created' AND processed_at > ?",
      rule.org_id,
      rule.source_app,
      ctx.clock.now() - 3_600_000,
    )!.n;
    if (made >= max) return { outcome: 'skipped_hourly_limit', error: `${max} tickets were already opened in the last hour` };
  }
  const data = ev.data ?? {};
  const name = text(data.form_name) || text(data.subject) || ev.source_ref || ev.event_type;
  const lines = [text(data.message)];
  for (const [k, v] of Object.entries(typeof data.fields === 'object' && data.fields ? data.fields : {})) lines.push(`${k}: ${String(v)}`);
  if (config.include_page_url === true && text(data.page_url)) lines.push(`Page: ${text(data.page_url)}`);
  const prefix = typeof config.title_prefix === 'string' ? config.title_prefix : 'Website form';
  const c = automationCaller(ctx, tenant, rule.org_id, appName);
  const reply = createTicket(
    ctx,
    c,
    {
      title: `${prefix}: ${name}`.slice(0, 200),
      description: lines.filter(Boolean).join('\n').slice(0, 5000),
      priority: Math.max(0, PRIORITIES.indexOf(String(config.priority ?? 'medium'))),
      ...(typeof config.status_id === 'string' ? { ticket_status_id: config.status_id } : {}),
    },
    undefined,
    true,
  );
  const made = (reply.json as { data: { ticket_number: string } }).data;
  return { outcome: 'ticket_created', target_ref: made.ticket_number };
}

export function registerIntegrations(ctx: Ctx, r: Router, tenant: number): void {
  const who = (req: Request, action: 'read' | 'update') => {
    const c = caller(ctx, tenant, req);
    c.need('organization', action);
    return c;
  };

  r.get('/api/organizations/:org/integration-status', (req) => {
    const c = who(req, 'read');
    return ok(
      {
        // The outbox worker stands in for the broker, so delivery is always configured here.
        broker_configured: true,
        outbox: outboxCounts(ctx, c.org.id),
        supported_scopes: SCOPES.map((s) => s.id),
        recent_failures: recentFailures(ctx, c.org.id),
      },
      'Integration status',
    );
  });

  r.get('/api/organizations/:org/integration-rules/actions', (req) => {
    who(req, 'read');
    return ok(ACTIONS, 'Automation actions');
  });

  r.get('/api/organizations/:org/integration-rules/deliveries', (req) => {
    const c = who(req, 'read');
    const rows = ctx.store.all<Record<string, unknown> & { processed_at: number }>(
      'SELECT id, source_app, source_ref, event_type, outcome, error, target_ref, processed_at FROM integration_deliveries WHERE org_id = ? ORDER BY processed_at DESC, rowid DESC LIMIT 50',
      c.org.id,
    );
    return ok(
      rows.map((d) => ({ ...d, processed_at: iso(d.processed_at) })),
      'Recent deliveries',
    );
  });

  r.get('/api/organizations/:org/integration-rules', (req) => {
    const c = who(req, 'read');
    return ok(ctx.store.all<RuleRow>('SELECT * FROM integration_rules WHERE org_id = ? ORDER BY updated_at', c.org.id).map(ruleJson), 'Automation rules');
  });

  r.put('/api/organizations/:org/integration-rules', (req) => {
    const c = who(req, 'update');
    const b = validateBody(req.json(), {
      action_key: str({ min: 1, max: 100 }),
      source_app: str({ max: 100 }),
      source_event_type: str({ min: 1, max: 100 }),
      config: anyObject,
      enabled: bool(),
    });
    const action = ACTIONS.find((a) => a.key === b.action_key);
    if (!action) throw notFound('This server offers no such automation');
    if (action.source_apps.length > 0 ? !action.source_apps.includes(b.source_app) : b.source_app !== '')
      throw new HttpError(400, `source_app must be ${action.source_apps.join(' or ') || 'empty'} for this automation`);
    if (!action.event_types.includes(b.source_event_type))
      throw new HttpError(400, `source_event_type must be ${action.event_types.join(' or ')} for this automation`);
    const { clean, fields } = checkConfig(ctx, c.org.id, action, b.config);
    if (Object.keys(fields).length > 0) throw new HttpError(422, 'Some fields are not valid', { errors: { fields } });
    const now = ctx.clock.now();
    ctx.store.run(
      `INSERT INTO integration_rules (id, org_id, action_key, source_app, source_event_type, config, enabled, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)
       ON CONFLICT (org_id, action_key) DO UPDATE SET source_app = excluded.source_app, source_event_type = excluded.source_event_type,
         config = excluded.config, enabled = excluded.enabled, updated_at = excluded.updated_at`,
      newId(),
      c.org.id,
      action.key,
      b.source_app,
      b.source_event_type,
      JSON.stringify(clean),
      b.enabled ? 1 : 0,
      now,
    );
    const row = ctx.store.get<RuleRow>('SELECT * FROM integration_rules WHERE org_id = ? AND action_key = ?', c.org.id, action.key)!;
    return ok(ruleJson(row), 'Automation saved');
  });

  r.delete('/api/organizations/:org/integration-rules/:id', (req) => {
    const c = who(req, 'update');
    const id = validateParam(req.params.id, uuid(), 'rule id');
    if (ctx.store.run('DELETE FROM integration_rules WHERE id = ? AND org_id = ?', id, c.org.id).changes === 0) throw notFound('Automation not found');
    return ok({ id }, 'Automation removed');
  });

  // Where connected apps deliver their events, signed with the secret this app shares with them.
  r.post('/api/integration/events', (req) => {
    const slug = req.headers['x-omberly-app'];
    const app = typeof slug === 'string' ? appBySlug(ctx, slug) : undefined;
    if (!app || app.app_id === ctx.settings.appId || !signatureValid(ctx, app.slug, req.body, req.headers['x-omberly-signature']))
      throw new HttpError(401, 'The event is not signed by a known app');
    const ev: Incoming = validateBody(req.json(), {
      event_id: str({ min: 1, max: 100 }),
      event_type: str({ min: 1, max: 100 }),
      organization_id: uuid(),
      source_ref: opt(str({ max: 200 })),
      data: opt(anyObject),
    });
    const org = ctx.store.get<{ id: string; tenant: number }>('SELECT id, tenant FROM organizations WHERE id = ?', ev.organization_id);
    if (!org || org.tenant !== tenant) throw notFound('Organization not found on this server');
    if (!isConnected(ctx, org.id, app.slug)) throw new HttpError(403, `${app.name} is not connected with this workspace`);
    const deliveryOf = (id: string) => {
      const d = ctx.store.get<Record<string, unknown> & { processed_at: number }>(
        'SELECT id, source_app, source_ref, event_type, outcome, error, target_ref, processed_at FROM integration_deliveries WHERE id = ?',
        id,
      )!;
      return { ...d, processed_at: iso(d.processed_at) };
    };
    return ctx.store.tx(() => {
      const seen = ctx.store.get<{ id: string }>(
        'SELECT id FROM integration_deliveries WHERE org_id = ? AND source_app = ? AND event_id = ?',
        org.id,
        app.slug,
        ev.event_id,
      );
      if (seen) return ok({ duplicate: true, delivery: deliveryOf(seen.id) }, 'Already received');
      const rule = ctx.store.get<RuleRow>(
        "SELECT * FROM integration_rules WHERE org_id = ? AND source_event_type = ? AND source_app IN (?, '') ORDER BY source_app DESC LIMIT 1",
        org.id,
        ev.event_type,
        app.slug,
      );
      let result: { outcome: string; target_ref?: string; error?: string };
      if (!rule) result = { outcome: 'no_matching_automation' };
      else if (rule.enabled !== 1) result = { outcome: 'automation_paused' };
      else {
        try {
          result = ctx.store.tx(() => runAction(ctx, tenant, app.name, rule, ev));
        } catch (e) {
          result = { outcome: 'action_failed', error: e instanceof Error ? e.message : String(e) };
        }
      }
      const id = newId();
      ctx.store.run(
        `INSERT INTO integration_deliveries (id, org_id, source_app, event_id, source_ref, event_type, outcome, error, target_ref, processed_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        id,
        org.id,
        app.slug,
        ev.event_id,
        ev.source_ref ?? null,
        ev.event_type,
        result.outcome,
        result.error ?? null,
        result.target_ref ?? null,
        ctx.clock.now(),
      );
      return ok({ duplicate: false, delivery: deliveryOf(id) }, 'Event received');
    });
  });
}
