import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ENDPOINTS, SCOPES } from '../../ui/settings/api-integration/publicApi';
import { sha256 } from '../src/auth/crypto';
import type { DevServer } from '../src/server';
import { call, orgCall, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let hb: Org;
let nwToken: string;
let hbToken: string;

beforeAll(async () => {
  ({ s, nw, hb, nwToken, hbToken } = await startAsDemo());
});
afterAll(() => s.close());

const tokensPath = (org: Org) => `${org.server_url}/api/organizations/${org.id}/api-tokens`;

async function issue(scopes: string[], name = 'Backend', org = nw, token = nwToken) {
  const r = await call(tokensPath(org), { token, body: { name, scopes } });
  expect(r.status).toBe(201);
  return { id: r.body.data.id as string, secret: r.body.data.token as string };
}

const pub = (secret: string, method: string, path: string, body?: unknown, org = nw) => call(`${org.server_url}${path}`, { method, token: secret, body });

describe('API tokens', () => {
  it('answers the secret once and keeps only its hash', async () => {
    const { id, secret } = await issue(['desk.tickets.read']);
    const row = s.ctx.store.get<Record<string, unknown>>('SELECT * FROM api_tokens WHERE id = ?', id)!;
    expect(Object.values(row)).not.toContain(secret);
    expect(row.token_hash).toBe(sha256(secret));
    const list = await call(tokensPath(nw), { token: nwToken });
    const listed = list.body.data.find((t: { id: string }) => t.id === id);
    expect(JSON.stringify(list.body)).not.toContain(secret);
    expect(listed).toMatchObject({ name: 'Backend', scopes: ['desk.tickets.read'], scopes_assigned: true, revoked: false, last_used_at: null });
    expect(listed.masked.endsWith(secret.slice(-4))).toBe(true);
  });

  it.each([
    ['no name', { scopes: ['desk.tickets.read'] }, /name/],
    ['a blank name', { name: '   ', scopes: ['desk.tickets.read'] }, /name/],
    ['no permission', { name: 'x', scopes: [] }, /at least one permission/],
    ['an unknown permission', { name: 'x', scopes: ['desk.tickets.read', 'desk.everything'] }, /unknown permissions: desk\.everything/],
  ])('refuses a token with %s', async (_, body, message) => {
    const r = await call(tokensPath(nw), { token: nwToken, body });
    expect(r.status).toBe(400);
    expect(r.body.message).toMatch(message);
  });

  it('lets only those who manage the organization issue and revoke tokens', async () => {
    // demo is an agent of harbor: no organization rights there.
    const r = await call(tokensPath(hb), { token: hbToken, body: { name: 'x', scopes: ['desk.tickets.read'] } });
    expect(r.status).toBe(403);
    expect((await call(tokensPath(hb), { token: hbToken })).status).toBe(403);
  });

  it('replaces the permissions without changing the secret, and refuses a revoked token from then on', async () => {
    const { id, secret } = await issue(['desk.metadata.read']);
    expect((await pub(secret, 'GET', '/api/v1/contacts')).status).toBe(403);
    const put = await call(`${tokensPath(nw)}/${id}/scopes`, { method: 'PUT', token: nwToken, body: { scopes: ['desk.contacts.read'] } });
    expect(put.status).toBe(200);
    expect(put.body.data.scopes).toEqual(['desk.contacts.read']);
    expect((await pub(secret, 'GET', '/api/v1/contacts')).status).toBe(200);
    const listed = (await call(tokensPath(nw), { token: nwToken })).body.data.find((t: { id: string }) => t.id === id);
    expect(listed.observed_scopes.map((o: { scope: string }) => o.scope)).toEqual(['desk.contacts.read']);
    expect(listed.last_used_at).not.toBeNull();

    expect((await call(`${tokensPath(nw)}/${id}`, { method: 'DELETE', token: nwToken })).status).toBe(200);
    const refused = await pub(secret, 'GET', '/api/v1/contacts');
    expect(refused.status).toBe(401);
    expect(refused.body.message).toBe('This API token has been revoked');
    const again = await call(`${tokensPath(nw)}/${id}/scopes`, { method: 'PUT', token: nwToken, body: { scopes: ['desk.contacts.read'] } });
    expect(again.status).toBe(409);
  });

  it.each([
    ['no token', undefined, 401],
    ['a session token', 'session', 401],
    ['a made-up token', 'tvx_notarealtoken', 401],
  ])('refuses the public API with %s', async (_, kind, status) => {
    const token = kind === 'session' ? nwToken : kind;
    const r = await call(`${nw.server_url}/api/v1/ticket-statuses`, { token });
    expect(r.status).toBe(status);
    expect(r.body.success).toBe(false);
  });

  it("never outlives its issuer's membership", async () => {
    const lena = await signIn(s, 'lena');
    const lenaToken = await orgToken(nw.server_url, nw.id, lena.access);
    const { secret } = await issue(['desk.metadata.read'], 'Lena script', nw, lenaToken);
    expect((await pub(secret, 'GET', '/api/v1/ticket-statuses')).status).toBe(200);
    const agent = s.ctx.store.get<{ id: string }>(
      'SELECT a.id FROM agents a JOIN users u ON u.id = a.user_id WHERE u.username = ? AND a.org_id = ?',
      'lena',
      nw.id,
    )!;
    s.ctx.store.run('UPDATE agents SET status = 1 WHERE id = ?', agent.id);
    try {
      const refused = await pub(secret, 'GET', '/api/v1/ticket-statuses');
      expect(refused.status).toBe(403);
      expect(refused.body.message).toBe('You are not a member of this organization');
    } finally {
      s.ctx.store.run('UPDATE agents SET status = 0 WHERE id = ?', agent.id);
    }
  });

  it("is refused on another tenant server's public API", async () => {
    const { secret } = await issue(['desk.metadata.read']);
    expect((await pub(secret, 'GET', '/api/v1/ticket-statuses', undefined, hb)).status).toBe(401);
  });
});

describe('public API scopes', () => {
  // Each documented endpoint, called with a token holding every scope but its own, and with its own only.
  const concrete = (path: string) => path.replace('{ticket_id}', '00000000-0000-4000-8000-000000000000').replace('{ticket_number}', 'TKT-NONE');
  it.each(ENDPOINTS.map((e) => [e.title, e] as const))('%s needs its own scope', async (_, e) => {
    const others = await issue(SCOPES.map((x) => x.id).filter((id) => id !== e.scope));
    const own = await issue([e.scope]);
    const refused = await pub(others.secret, e.method, concrete(e.path), e.method === 'POST' ? {} : undefined);
    expect(refused.status).toBe(403);
    expect(refused.body.message).toContain(e.scope);
    const allowed = await pub(own.secret, e.method, concrete(e.path), e.method === 'POST' ? {} : undefined);
    expect([401, 403]).not.toContain(allowed.status);
    expect(allowed.status).toBeLessThan(500);
  });
});

describe('public API endpoints', () => {
  let secret: string;
  beforeAll(async () => {
    secret = (await issue(SCOPES.map((x) => x.id))).secret;
  });

  it('creates a contact, a ticket for it, a message, and looks the ticket up by phone and by number', async () => {
    const attr = s.ctx.store.get<{ id: string }>('SELECT id FROM attributes WHERE org_id = ? AND attribute_type = 1 LIMIT 1', nw.id)!.id;
    const country = s.ctx.store.get<{ id: string }>('SELECT id FROM countries LIMIT 1')!.id;
    const contact = await pub(secret, 'POST', '/api/v1/contacts', {
      first_name: 'Amira',
      last_name: 'Haddad',
      phone_numbers: [{ number: '+44 (7700) 900-777', country_id: country, attribute_id: attr }],
    });
    expect(contact.status).toBe(201);
    expect(contact.body.data).toMatchObject({ type: 0, first_name: 'Amira', display_name: 'Amira Haddad', organization_id: nw.id });
    expect(contact.body.data.code).toMatch(/^CONT-\d+$/);

    const ticket = await pub(secret, 'POST', '/api/v1/tickets', { title: 'Parcel damaged', priority: 2, contact_id: contact.body.data.id });
    expect(ticket.status).toBe(201);
    expect(ticket.body.data).toMatchObject({ title: 'Parcel damaged', priority: 2, ticket_status_name: 'Open', organization_id: nw.id });
    // Agents see it like any other ticket.
    const seen = await orgCall(nw, nwToken, `/api/tickets/${ticket.body.data.id}`);
    expect(seen.status).toBe(200);

    const message = await pub(secret, 'POST', `/api/v1/tickets/${ticket.body.data.id}/messages`, { content: 'Photos sent by e-mail' });
    expect(message.status).toBe(201);
    expect(message.body.data).toMatchObject({ ticket_id: ticket.body.data.id, content: 'Photos sent by e-mail' });

    const byNumber = await pub(secret, 'GET', `/api/v1/tickets/${encodeURIComponent(ticket.body.data.ticket_number)}`);
    expect(byNumber.body.data).toMatchObject({ id: ticket.body.data.id, ticket_status_name: 'Open' });
    const byPhone = await pub(secret, 'GET', `/api/v1/tickets/search?phone=${encodeURIComponent('+447700900777')}`);
    expect(byPhone.body.data.map((t: { id: string }) => t.id)).toContain(ticket.body.data.id);
  });

  it.each([
    ['a ticket without a title', '/api/v1/tickets', { priority: 1 }, /title/],
    ['a ticket with priority 7', '/api/v1/tickets', { title: 'x', priority: 7 }, /priority/],
    ['a contact without a first name', '/api/v1/contacts', { last_name: 'Only' }, /first_name/],
    ['an organization without a company name', '/api/v1/organizations', {}, /company_name/],
    [
      'a contact with a label of another kind',
      '/api/v1/contacts',
      { first_name: 'A', emails: [{ email: 'a@b.test', attribute_id: '00000000-0000-4000-8000-000000000001' }] },
      /not one of your labels/,
    ],
    ['a search with a threshold above 1', '/api/v1/knowledge-base/search', { query: 'x', threshold: 2 }, /threshold/],
  ])('answers %s with 400 and a message', async (_, path, body, message) => {
    const r = await pub(secret, 'POST', path, body);
    expect(r.status).toBe(400);
    expect(r.body.message).toMatch(message);
  });

  it('answers a knowledge base search with public entries only', async () => {
    const kb = (body: unknown) => orgCall(nw, nwToken, '/api/knowledge-base/create', { body });
    const pubEntry = await kb({ question: 'How do I reset my password?', answer: 'Use the reset link.', tags: ['account'], visibility: ' PUBLIC ' });
    const privEntry = await kb({ question: 'How do I reset a password for a customer?', answer: 'Internal tool.', tags: ['account'], visibility: 'internal' });
    expect(pubEntry.body.data.visibility).toBe('public');
    const r = await pub(secret, 'POST', '/api/v1/knowledge-base/search', { query: 'reset my password', threshold: 0.1 });
    expect(r.status).toBe(200);
    const ids = r.body.data.results.map((x: { id: string }) => x.id);
    expect(ids).toContain(pubEntry.body.data.id);
    expect(ids).not.toContain(privEntry.body.data.id);
    expect(r.body.data).toMatchObject({ query: 'reset my password', threshold: 0.1, count: ids.length });
  });
});

describe('knowledge base', () => {
  const kb = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, nwToken, path, o);

  it('keeps tags cleaned, filters by visibility and product, and reads back the product suggestion', async () => {
    const made = await kb('/api/knowledge-base/create', {
      body: { question: 'Where is my invoice?', answer: 'Under Billing.', tags: ['billing', ' ', 'invoice ', 'billing'] },
    });
    expect(made.status).toBe(201);
    expect(made.body.data).toMatchObject({
      tags: ['billing', 'invoice'],
      visibility: 'internal',
      product: '',
      needs_product: true,
      suggested_product: 'billing',
    });
    const needs = await kb('/api/knowledge-base?page=1&limit=10&needs_product=true&visibility=internal');
    expect(needs.body.data.items.map((x: { id: string }) => x.id)).toContain(made.body.data.id);
    const changed = await kb(`/api/knowledge-base/${made.body.data.id}`, {
      method: 'PUT',
      body: { question: 'Where is my invoice?', answer: 'Under Billing.', product: 'billing' },
    });
    expect(changed.body.data).toMatchObject({ product: 'billing', needs_product: false, suggested_product: '', visibility: 'internal' });
    const byProduct = await kb('/api/knowledge-base?page=1&limit=10&product=billing');
    expect(byProduct.body.data.items.map((x: { id: string }) => x.id)).toEqual([made.body.data.id]);
    expect((await kb(`/api/knowledge-base/${made.body.data.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await kb(`/api/knowledge-base/${made.body.data.id}`)).status).toBe(404);
  });

  it.each([
    ['no question', { answer: 'a' }, /question/],
    ['no answer', { question: 'q' }, /answer/],
    ['a visibility of "secret"', { question: 'q', answer: 'a', visibility: 'secret' }, /visibility/],
    ['an unknown product', { question: 'q', answer: 'a', product: 'toaster' }, /product/],
    ['a javascript link', { question: 'q', answer: 'a', link: 'javascript:alert(1)' }, /link/],
  ])('refuses an entry with %s', async (_, body, message) => {
    const r = await kb('/api/knowledge-base/create', { body });
    expect(r.status).toBe(400);
    expect(r.body.message).toMatch(message);
  });

  it('lets agents read but not write entries', async () => {
    // demo is an agent of harbor, whose role reads the knowledge base only.
    const read = await orgCall(hb, hbToken, '/api/knowledge-base?page=1&limit=10');
    expect(read.status).toBe(200);
    const write = await orgCall(hb, hbToken, '/api/knowledge-base/create', { body: { question: 'q', answer: 'a' } });
    expect(write.status).toBe(403);
  });
});
