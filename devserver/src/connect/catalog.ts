// The authentication server's catalogue of the maker's applications and the connections an
// organization makes between this application and another one. Only the organization's owner
// connects or disconnects; any member may read the catalogue.
import { createHmac } from 'node:crypto';
import { SCOPES } from '../../../ui/settings/api-integration/publicApi';
import { requireUser } from '../auth/tokens';
import type { Ctx } from '../context';
import { badRequest, conflict, forbidden, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { uuid, validateParam } from '../http/validate';

export interface CatalogApp {
  app_id: string;
  name: string;
  slug: string;
  description: string;
  region?: string;
  event_types: string[];
  scopes: string[];
  /** Whether the application takes connections here (the stand-in runs only in test mode). */
  connectable: (ctx: Ctx) => boolean;
  /** Where its events are delivered, when it takes them. */
  eventsUrl?: (ctx: Ctx) => string;
}

export const SITEWRIGHT_APP_ID = '3b8e6f0a-1c2d-4e5f-8a9b-0c1d2e3f4a5b';
export const PROJECTS_APP_ID = '7c9d0e1f-2a3b-4c5d-9e6f-1a2b3c4d5e6f';

/** Events this application sends to the applications connected with it. */
export const OUTGOING_EVENTS = ['ticket.created', 'ticket.status_changed'] as const;
export type OutgoingEvent = (typeof OUTGOING_EVENTS)[number];

export function catalog(ctx: Ctx): CatalogApp[] {
  return [
    {
      app_id: ctx.settings.appId,
      name: 'Tavrix',
      slug: 'omberly-desk',
      description: 'Help desk: tickets, contacts and customer conversations.',
      event_types: [...OUTGOING_EVENTS],
      scopes: SCOPES.map((s) => s.id),
      connectable: () => true,
    },
    {
      app_id: SITEWRIGHT_APP_ID,
      name: 'Sitewright',
      slug: 'builder',
      description: 'Websites and their forms. A submitted form can open a ticket here.',
      region: 'eu-west',
      event_types: ['site.form_submitted', 'site.published'],
      scopes: ['builder.sites.read', 'builder.forms.read', 'builder.forms.write'],
      connectable: (c) => c.settings.testMode,
      eventsUrl: (c) => `${c.authUrl()}/__test__/peer/events`,
    },
    {
      app_id: PROJECTS_APP_ID,
      name: 'OmberlyProjects',
      slug: 'omberly-projects',
      description: 'Projects, tasks and boards for the teams behind the tickets.',
      event_types: ['project.task_created', 'project.task_done'],
      scopes: ['projects.tasks.read', 'projects.tasks.write'],
      connectable: () => false,
    },
  ];
}

export function appBySlug(ctx: Ctx, slug: string): CatalogApp | undefined {
  return catalog(ctx).find((a) => a.slug === slug);
}

/**
 * The secret an application and this one share for signing the events they exchange:
 * derived from the authentication server's own secret, so it is never stored or built in.
 */
export function connectSecret(ctx: Ctx, slug: string): Buffer {
  return createHmac('sha256', ctx.secrets.auth).update(`connect:${slug}`).digest();
}

export function signEvent(ctx: Ctx, slug: string, body: string | Buffer): string {
  return `sha256=${createHmac('sha256', connectSecret(ctx, slug)).update(body).digest('hex')}`;
}

/** Applications the organization has connected with this one. */
export function connectedPeers(ctx: Ctx, orgId: string): CatalogApp[] {
  const ids = new Set(
    ctx.store
      .all<{ peer_app_id: string }>('SELECT peer_app_id FROM app_connections WHERE org_id = ? AND app_id = ?', orgId, ctx.settings.appId)
      .map((r) => r.peer_app_id),
  );
  return catalog(ctx).filter((a) => ids.has(a.app_id));
}

export function isConnected(ctx: Ctx, orgId: string, slug: string): boolean {
  return connectedPeers(ctx, orgId).some((a) => a.slug === slug);
}

function memberOrg(ctx: Ctx, req: Request) {
  const p = requireUser(ctx, req);
  const orgId = validateParam(req.params.org, uuid(), 'organization id');
  const org = ctx.store.get<{ id: string; owner_user_id: string }>('SELECT id, owner_user_id FROM organizations WHERE id = ?', orgId);
  const member = org && ctx.store.get('SELECT 1 FROM agents WHERE org_id = ? AND user_id = ? AND status = 0', org.id, p.user.id);
  if (!org || !member) throw notFound('Organization not found');
  return { p, org };
}

function appJson(ctx: Ctx, orgId: string, app: CatalogApp) {
  const self = ctx.settings.appId;
  const peers = connectedPeers(ctx, orgId).map((a) => a.app_id);
  const connectedIds = app.app_id === self ? peers : peers.includes(app.app_id) ? [self] : [];
  const connectable = app.connectable(ctx);
  return {
    app_id: app.app_id,
    name: app.name,
    slug: app.slug,
    logo_url: '',
    description: app.description,
    ...(app.region ? { data_center: { region: app.region } } : {}),
    connect: {
      available: true,
      connectable,
      connected: connectedIds.length > 0,
      connected_app_ids: connectedIds,
      event_types: app.event_types,
      scopes: app.scopes,
      granted_scopes: connectedIds.length > 0 ? app.scopes : [],
    },
  };
}

export function registerConnect(ctx: Ctx, r: Router): void {
  r.get('/api/organization/:org/connect/apps', (req) => {
    const { org } = memberOrg(ctx, req);
    return ok({ apps: catalog(ctx).map((a) => appJson(ctx, org.id, a)) }, 'Apps');
  });

  const change = (req: Request, connect: boolean) => {
    const { p, org } = memberOrg(ctx, req);
    const target = catalog(ctx).find((a) => a.app_id === validateParam(req.params.appId, uuid(), 'app id'));
    if (!target) throw notFound('No such app');
    const body = (req.body.length > 0 ? req.json() : {}) as Record<string, unknown>;
    const from = typeof body.app_id === 'string' ? body.app_id.toLowerCase() : req.query.get('app_id')?.toLowerCase();
    if (from !== ctx.settings.appId) throw badRequest('app_id must name the application making the connection');
    if (org.owner_user_id !== p.user.id) throw forbidden('Only the workspace owner can connect or disconnect apps');
    if (target.app_id === ctx.settings.appId) throw badRequest('An app cannot be connected with itself');
    if (connect) {
      if (!target.connectable(ctx)) throw conflict(`${target.name} does not take connections yet`);
      ctx.store.run(
        'INSERT OR IGNORE INTO app_connections (org_id, app_id, peer_app_id, created_by, created_at) VALUES (?, ?, ?, ?, ?)',
        org.id,
        ctx.settings.appId,
        target.app_id,
        p.user.id,
        ctx.clock.now(),
      );
    } else {
      ctx.store.tx(() => {
        ctx.store.run('DELETE FROM app_connections WHERE org_id = ? AND app_id = ? AND peer_app_id = ?', org.id, ctx.settings.appId, target.app_id);
        // Events not yet delivered to it are dropped: it may no longer read this workspace.
        ctx.store.run("DELETE FROM event_outbox WHERE org_id = ? AND target_app = ? AND status <> 'published'", org.id, target.slug);
      });
    }
    return ok(appJson(ctx, org.id, target), connect ? `${target.name} connected` : `${target.name} disconnected`);
  };
  r.post('/api/organization/:org/connect/apps/:appId/connections', (req) => change(req, true));
  r.delete('/api/organization/:org/connect/apps/:appId/connections', (req) => change(req, false));
}
