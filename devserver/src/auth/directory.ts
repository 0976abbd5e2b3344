// Organization directory, organization creation, and the account-side lookup
// lists (countries, attribute types).
import type { OrganizationRecord } from '../../../ui/session/wire';
import type { Ctx } from '../context';
import { insertOrganization } from '../db/orgs';
import { conflict, created, badRequest, notFound, ok } from '../http/envelope';
import type { Router } from '../http/router';
import { email, object, opt, optText, qInt, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import { newId } from './crypto';
import { displayName, requireUser } from './tokens';
import { readMultipart } from '../http/multipart';
import { dropLogo, logoAddress, storeLogo } from '../storage/logos';
import { forbidden } from '../http/envelope';

interface OrgRow {
  id: string;
  name: string;
  nick_name: string;
  tenant: number;
  logo_url: string;
  logo_key: string | null;
  email: string;
  owner_user_id: string;
  role_name: string | null;
  is_owner: number | null;
}

export function organizationRecord(ctx: Ctx, o: OrgRow): OrganizationRecord {
  return {
    id: o.id,
    name: o.name,
    nick_name: o.nick_name,
    server_url: ctx.tenantUrl(o.tenant),
    logo_url: logoAddress(ctx, o.tenant, o.logo_key, o.logo_url),
    email: o.email,
    role: o.role_name ?? '',
    is_owner: o.is_owner === 1,
  };
}

export function directoryOf(ctx: Ctx, userId: string, appId: string) {
  return ctx.store
    .all<OrgRow>(
      `SELECT o.id, o.name, o.nick_name, o.tenant, o.logo_url, o.logo_key, o.email, o.owner_user_id, r.name AS role_name, r.is_owner
         FROM organizations o
         JOIN agents a ON a.org_id = o.id AND a.user_id = ? AND a.status = 0
         LEFT JOIN roles r ON r.id = a.role_id
        WHERE o.app_id = ? AND o.tenant < ?
        ORDER BY o.created_at, o.name`,
      userId,
      appId,
      ctx.tenantCount(),
    )
    .map((o) => organizationRecord(ctx, o));
}

const NICK = str({
  min: 4,
  max: 20,
  pattern: /^[A-Za-z0-9][A-Za-z0-9_-]*$/,
  patternMessage: 'nick_name may contain only letters, digits, dashes and underscores',
});
const RESERVED_NICKS = new Set(['login', 'signup', 'otp', 'auth', 'organization', 'forgot-password', 'reset-password', 'contact', 'api', 'profile', 'oauth']);

export function registerDirectory(ctx: Ctx, r: Router): void {
  r.get('/api/organization/app/:appId', (req) => {
    const p = requireUser(ctx, req);
    const appId = validateParam(req.params.appId, uuid(), 'application id');
    if (appId !== ctx.settings.appId.toLowerCase()) throw notFound('Unknown application');
    return ok(directoryOf(ctx, p.user.id, ctx.settings.appId), 'Organizations');
  });

  r.post('/api/organization/create', (req) => {
    const p = requireUser(ctx, req);
    const b = validateBody(req.json(), {
      app_id: uuid(),
      name: str({ min: 4, max: 50 }),
      nick_name: NICK,
      email: email(),
      phone_number: optText(str({ max: 20, pattern: /^\d{4,19}$/, patternMessage: 'phone_number must be the national number in digits' })),
      address: opt(
        object({
          line1: opt(str({ max: 200 })),
          line2: opt(str({ max: 200 })),
          city: opt(str({ max: 100 })),
          region: opt(str({ max: 100 })),
          postal_code: opt(str({ max: 20 })),
          country_id: str({ min: 1, max: 64 }),
          attribute_id: str({ min: 1, max: 64 }),
          latitude: opt(str({ max: 32 })),
          longitude: opt(str({ max: 32 })),
        }),
      ),
    });
    if (b.app_id !== ctx.settings.appId.toLowerCase()) throw badRequest('app_id does not name this application');
    if (RESERVED_NICKS.has(b.nick_name.toLowerCase())) throw conflict('This nickname is reserved; choose another');
    if (ctx.store.get('SELECT 1 FROM organizations WHERE nick_name = ?', b.nick_name)) throw conflict('This nickname is already taken');
    if (b.address) {
      if (!ctx.store.get('SELECT 1 FROM countries WHERE id = ?', b.address.country_id)) throw badRequest('address.country_id does not name a known country');
      if (!ctx.store.get('SELECT 1 FROM account_attributes WHERE id = ? AND attribute_type = 2', b.address.attribute_id))
        throw badRequest('address.attribute_id does not name an address type');
    }
    // New organizations go to the tenant server holding the fewest.
    const counts = Array.from(
      { length: ctx.tenantCount() },
      (_, i) => ctx.store.get<{ n: number }>('SELECT COUNT(*) AS n FROM organizations WHERE tenant = ?', i)!.n,
    );
    const tenant = counts.indexOf(Math.min(...counts));
    const id = newId();
    const prefix =
      b.nick_name
        .replace(/[^A-Za-z]/g, '')
        .slice(0, 3)
        .toUpperCase() || 'TCK';
    ctx.store.tx(() =>
      insertOrganization(
        ctx.store,
        {
          id,
          appId: ctx.settings.appId,
          name: b.name,
          nickName: b.nick_name,
          tenant,
          email: b.email,
          phone: b.phone_number ?? '',
          address: b.address ?? {},
          ticketPrefix: prefix,
          ownerUserId: p.user.id,
          ownerEmail: p.user.email,
          ownerName: displayName(p.user),
          ownerUsername: p.user.username,
          now: ctx.clock.now(),
        },
        newId,
      ),
    );
    const record = directoryOf(ctx, p.user.id, ctx.settings.appId).find((o) => o.id === id);
    ctx.log(`[auth] ${p.user.username} created organization ${b.nick_name} on tenant ${tenant + 1}`);
    return created(record, 'Organization created');
  });

  // The workspace's logo: changed by its owners only.
  const ownedOrganization = (req: Parameters<typeof requireUser>[1]) => {
    const p = requireUser(ctx, req);
    const orgId = validateParam(req.params.org, uuid(), 'organization id');
    const member = ctx.store.get<{ id: string; tenant: number; logo_key: string | null; is_owner: number | null }>(
      `SELECT o.id, o.tenant, o.logo_key, r.is_owner FROM organizations o
         JOIN agents a ON a.org_id = o.id AND a.user_id = ? AND a.status = 0
         LEFT JOIN roles r ON r.id = a.role_id
        WHERE o.id = ?`,
      p.user.id,
      orgId,
    );
    if (!member) throw notFound('Organization not found');
    if (member.is_owner !== 1) throw forbidden('Only an owner can change the workspace logo');
    return member;
  };
  r.post('/api/organization/:org/logo', (req) => {
    const o = ownedOrganization(req);
    const key = storeLogo(ctx, `orgs/${o.id}/logo-`, readMultipart(req), 'file');
    ctx.store.run("UPDATE organizations SET logo_key = ?, logo_url = '' WHERE id = ?", key, o.id);
    dropLogo(ctx, o.logo_key);
    return ok({ logo_url: logoAddress(ctx, o.tenant, key, '') }, 'Logo updated');
  });
  r.delete('/api/organization/:org/logo', (req) => {
    const o = ownedOrganization(req);
    ctx.store.run("UPDATE organizations SET logo_key = NULL, logo_url = '' WHERE id = ?", o.id);
    dropLogo(ctx, o.logo_key);
    return ok({ logo_url: '' }, 'Logo removed');
  });

  const countries = () =>
    ok(ctx.store.all('SELECT id, name, iso, phone_number_code, phone_digit_count, region_type FROM countries ORDER BY name'), 'Countries');
  r.get('/api/country/address_phone_filter', countries);
  r.get('/api/country/validate_phone', countries);

  r.get('/api/attribute/type', (req) => {
    const q = validateQuery(req.query, { type: qInt({ min: 0, max: 5 }) });
    const rows =
      q.type === undefined
        ? ctx.store.all('SELECT id, name, attribute_type FROM account_attributes ORDER BY attribute_type, name')
        : ctx.store.all('SELECT id, name, attribute_type FROM account_attributes WHERE attribute_type = ? ORDER BY name', q.type);
    return ok(rows, 'Attribute types');
  });
}
