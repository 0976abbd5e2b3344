// @vitest-environment node
// The session against devserver: a real sign-in, refresh rotation and
// organization-token minting on loopback, devserver running in this process.
import { describe, expect, it } from 'vitest';
import { APP_ID, signedInAgainstDevServer, stubPage } from './devserverSupport';
import type * as Session from './index';

const goTo = stubPage();

let s: typeof Session;
const server = signedInAgainstDevServer(goTo, async () => (s = await import('./index')));

async function enterFirstOrganization(): Promise<Session.OrganizationRecord> {
  const res = await s.authFetch(`/api/organization/app/${APP_ID}`);
  expect(res.status).toBe(200);
  const list = s.listItems<Session.OrganizationRecord>(await s.readBody(res));
  expect(list.length).toBeGreaterThan(0);
  for (const record of list) s.saveOrganization(record);
  const record = list[0];
  goTo(`/${record.nick_name}/tickets`);
  return record;
}

describe('session against devserver', () => {
  it('rotates the refresh token, once for simultaneous callers', async () => {
    const before = s.getTokens()!;
    const results = await Promise.all([s.refreshAccessToken(), s.refreshAccessToken(), s.refreshAccessToken(before.accessToken)]);
    const after = s.getTokens()!;
    expect(after.refreshToken).not.toBe(before.refreshToken);
    expect(results).toEqual([after.accessToken, after.accessToken, after.accessToken]);
    // A second POST with the spent token would have ended the session; the new pair works.
    const user = await s.authFetch('/api/auth/user');
    expect(user.status).toBe(200);
    expect(s.claimsUserId(s.readTokenClaims(after.accessToken))).toBeTruthy();
    // And it rotates again.
    await s.refreshAccessToken();
    expect(s.getTokens()!.refreshToken).not.toBe(after.refreshToken);
  });

  it('refuses a spent refresh token as a rejection', async () => {
    const spent = s.getTokens()!;
    await s.refreshAccessToken();
    s.storeTokens(spent.accessToken, spent.refreshToken);
    await expect(s.refreshAccessToken()).rejects.toBeInstanceOf(s.RefreshRejectedError);
  });

  it('mints a real organization token for the route organization and sends it', async () => {
    const record = await enterFirstOrganization();
    const token = await s.mintOrganizationToken();
    expect(token).toBeTruthy();
    expect(s.getOrganizationToken()).toBe(token);
    expect(s.tokenOrganizationId(token)?.toLowerCase()).toBe(String(record.id).toLowerCase());
    expect(s.currentBearer()).toBe(token);

    const answer = await s.getMyPermissions(record.nick_name);
    expect(answer.status).toBe(200);
    expect(typeof answer.body.data?.is_owner).toBe('boolean');
    expect(Array.isArray(answer.body.data?.permissions)).toBe(true);
  });

  it('recovers from expired tokens with one refresh, a new organization token and one retry', async () => {
    const record = await enterFirstOrganization();
    const minted = await s.mintOrganizationToken();
    const before = s.getTokens()!;
    const expired = await fetch(`${server().authUrl}/__test__/expire-tokens`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'demo' }),
    });
    expect(expired.status).toBe(200);

    const answers = await Promise.all([s.getMyPermissions(record.nick_name), s.getMyPermissions(record.nick_name)]);
    expect(answers.map((a) => a.status)).toEqual([200, 200]);
    const after = s.getTokens()!;
    expect(after.refreshToken).not.toBe(before.refreshToken);
    const fresh = s.getOrganizationToken();
    expect(fresh).toBeTruthy();
    expect(fresh).not.toBe(minted);
    expect(s.tokenOrganizationId(fresh)?.toLowerCase()).toBe(String(record.id).toLowerCase());
  });

  it('switches organizations through validateUserOrganization', async () => {
    const record = await enterFirstOrganization();
    const res = await s.validateUserOrganization(record.nick_name, String(record.id));
    expect(res.status).toBe(200);
    const body = (await res.json()) as { token?: string };
    expect(body.token).toBe(s.getOrganizationToken());
    const refused = await s.validateUserOrganization(record.nick_name, '00000000-0000-4000-8000-000000000000');
    expect(refused.status).toBeGreaterThanOrEqual(400);
  });
});
