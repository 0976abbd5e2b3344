import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dataOf, listItems, listTotal, listTotalPages, messageOf, readBody } from './envelope';
import { organizationOf, queryString, tenantFetch, tenantRequest } from './family';
import { getMyPermissions, isAllowed } from './permissions';
import { saveOrganization, storeTokens } from './store';
import { fakeFetch, json, setPath } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

beforeEach(() => {
  setPath('/acme/tickets');
  saveOrganization({ id: 'org-a', name: 'Acme', nick_name: 'acme', server_url: 'http://tenant-a.test/', logo_url: null });
  storeTokens('acc', 'ref');
});

describe('endpoint family base', () => {
  it('throws "Organization not found" before any request for an unknown nickname', async () => {
    const f = fakeFetch(() => json(200, {}));
    expect(() => organizationOf('ghost')).toThrow('Organization not found');
    await expect(tenantRequest('ghost', '/api/tickets')).rejects.toThrow('Organization not found');
    expect(f.sent).toHaveLength(0);
  });

  it('sends to the record server with organization_id, the query and a JSON body', async () => {
    const f = fakeFetch(() => json(201, { success: true, data: { id: 't1' } }));
    const answer = await tenantRequest<{ id: string }>('acme', '/api/tickets', {
      method: 'POST',
      body: { title: 'Printer' },
      query: { page: 1, q: 'a b', skip: undefined },
    });
    expect(f.sent[0].url).toBe('http://tenant-a.test/api/tickets?page=1&q=a+b&organization_id=org-a');
    expect(f.sent[0].method).toBe('POST');
    expect(f.sent[0].body).toBe('{"title":"Printer"}');
    expect(f.sent[0].headers.get('Content-Type')).toBe('application/json');
    expect(answer).toEqual({ ok: true, status: 201, success: true, body: { success: true, data: { id: 't1' } } });
  });

  it('leaves organization_id out when asked, and keeps one the caller gave', async () => {
    const f = fakeFetch(() => json(200, {}));
    await tenantFetch('acme', '/api/permissions', { organizationParam: false });
    await tenantFetch('acme', '/api/x', { query: 'organization_id=org-z' });
    expect(f.sent.map((r) => r.url)).toEqual(['http://tenant-a.test/api/permissions', 'http://tenant-a.test/api/x?organization_id=org-z']);
  });

  it('reads a refusal whose body is not JSON as an empty envelope', async () => {
    fakeFetch(() => new Response('<h1>Bad gateway</h1>', { status: 502 }));
    expect(await tenantRequest('acme', '/api/tickets')).toEqual({ ok: false, status: 502, success: false, body: {} });
  });

  it('treats a 2xx with success false as unsuccessful', async () => {
    fakeFetch(() => json(200, { success: false, message: 'Nope' }));
    const answer = await tenantRequest('acme', '/api/tickets');
    expect([answer.ok, answer.success, messageOf(answer.body)]).toEqual([true, false, 'Nope']);
  });

  it('builds query text from every accepted shape', () => {
    expect(queryString(undefined)).toBe('');
    expect(queryString('?a=1')).toBe('a=1');
    expect(queryString(new URLSearchParams({ a: '1' }))).toBe('a=1');
    expect(queryString({ ids: ['1', '2'], none: null, on: true })).toBe('ids=1&ids=2&on=true');
  });
});

describe('envelope helpers', () => {
  it.each([
    ['data.items', { data: { items: [1, 2], pagination: { page: 1, total: 12, totalPages: 2 } } }, [1, 2], 12, 2],
    ['total_pages', { data: { items: [1], pagination: { page: 1, total: 30, total_pages: 3 } } }, [1], 30, 3],
    ['data as the list, pagination beside it', { data: [1, 2, 3], pagination: { total: 25, limit: 10 } }, [1, 2, 3], 25, 3],
    ['a bare list', [1], [1], 1, 1],
    ['no list at all', { success: true, data: { id: 1 } }, [], 0, 1],
    ['pages worked out from the limit', { data: { items: [], pagination: { total: 21 } } }, [], 21, 3],
  ])('%s', (_name, body, items, total, pages) => {
    expect(listItems(body)).toEqual(items);
    expect(listTotal(body)).toBe(total);
    expect(listTotalPages(body, 10)).toBe(pages);
  });

  it('reads data, or the body itself without one, and a bare list under data', async () => {
    expect(dataOf({ data: { id: 1 } })).toEqual({ id: 1 });
    expect(dataOf({ id: 1 })).toEqual({ id: 1 });
    const list = await readBody(json(200, [{ id: 1 }]));
    expect(dataOf(list)).toEqual([{ id: 1 }]);
    expect(await readBody(new Response(''))).toEqual({});
    expect(await readBody(new Response('42'))).toEqual({});
  });
});

describe('permissions', () => {
  it('asks "/api/permissions/me" with the organization id', async () => {
    const f = fakeFetch(() => json(200, { success: true, data: { permissions: [{ resource: 'contact', action: 'read' }], is_owner: false } }));
    const answer = await getMyPermissions('acme');
    expect(f.sent[0].url).toBe('http://tenant-a.test/api/permissions/me?organization_id=org-a');
    expect(isAllowed(answer.body.data, 'contact')).toBe(true);
  });

  it.each([
    [{ permissions: [], is_owner: true }, 'role', 'delete', true],
    [{ permissions: [{ resource: 'contact', action: 'read' }], is_owner: false }, 'contact', 'read', true],
    [{ permissions: [{ resource: 'contact', action: 'read' }], is_owner: false }, 'contact', 'update', false],
    [{ permissions: [{ resource: 'contacts', action: 'read' }], is_owner: false }, 'contact', 'read', false],
    [{ is_owner: false }, 'contact', 'read', false],
    [null, 'contact', 'read', false],
  ])('%j allows %s:%s → %s', (record, resource, action, expected) => {
    expect(isAllowed(record, resource, action)).toBe(expected);
  });
});
