import { beforeEach, describe, expect, it } from 'vitest';
import { getOrganization, getOrganizationToken, saveOrganization, storeOrganizationToken, storeTokens } from '../../session/store';
import { fakeFetch, json, jwt } from '../../session/testSupport';
import { enterWorkspace, resetWorkspaceEntry } from './entry';

const ACME = { id: 'org-acme', name: 'Acme', nick_name: 'acme', server_url: 'http://127.0.0.1:4801' };
const GLOBEX = { id: 'org-globex', name: 'Globex', nick_name: 'globex', server_url: 'http://127.0.0.1:4802' };

/** The authentication server's directory and the tenants' organization tokens. */
function servers() {
  return fakeFetch((req) => {
    const url = new URL(req.url);
    if (url.pathname.startsWith('/api/organization/app/')) return json(200, { success: true, data: [ACME, GLOBEX] });
    if (url.pathname === '/api/auth/validate-user-details') return json(200, { token: jwt({ org_id: url.searchParams.get('organization_id') }) });
    return json(404, {});
  });
}

const enter = (path: string) => enterWorkspace(path.split('/')[1], new URL(`http://127.0.0.1${path}`));
const orgOfToken = () => JSON.parse(atob(getOrganizationToken()!.split('.')[1].replace(/-/g, '+').replace(/_/g, '/'))).org_id;

beforeEach(() => resetWorkspaceEntry());

describe('entering a workspace by its address', () => {
  it.each([
    ['a screen', '/acme/tickets?filter=New', '/login?next=%2Facme%2Ftickets%3Ffilter%3DNew'],
    ['a redirecting settings section', '/acme/settings/ticket', '/login?next=%2Facme%2Fsettings%2Fticket'],
  ])('without a session, %s goes to sign-in with the address to return to', async (_name, path, target) => {
    servers();
    const thrown = await enter(path).catch((e: unknown) => e);
    expect(thrown).toBeInstanceOf(Response);
    expect((thrown as Response).headers.get('Location')).toBe(target);
  });

  it('without a session, a path that is no screen stays a 404 page', async () => {
    const f = servers();
    expect(await enter('/acme/no-such-screen')).toEqual({ found: true });
    expect(f.sent).toHaveLength(0);
  });

  it('takes a record this device lacks from the directory and mints its organization token', async () => {
    storeTokens(jwt({ sub: 'u1' }), 'r1');
    storeOrganizationToken(jwt({ org_id: ACME.id }));
    servers();
    expect(await enter('/globex/dashboard')).toEqual({ found: true });
    expect(getOrganization('globex')).toMatchObject(GLOBEX);
    expect(orgOfToken()).toBe(GLOBEX.id);
  });

  it('asks nothing when the record is stored and its token is the current one', async () => {
    storeTokens(jwt({ sub: 'u1' }), 'r1');
    saveOrganization(ACME);
    storeOrganizationToken(jwt({ org_id: ACME.id }));
    const f = servers();
    expect(await enter('/acme/tickets')).toEqual({ found: true });
    expect(f.sent).toHaveLength(0);
  });

  it('answers not found for an organization outside the directory, storing nothing', async () => {
    storeTokens(jwt({ sub: 'u1' }), 'r1');
    servers();
    expect(await enter('/initech/dashboard')).toEqual({ found: false });
    expect(getOrganization('initech')).toBeNull();
  });
});
