import { beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { sendWithRecovery, type Recovery } from './recover';
import { RefreshRejectedError } from './refresh';
import { getAccessToken, getOrganizationToken, storeOrganizationToken, storeTokens } from './store';
import { fakeFetch, json, jwt, setPath, settle } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined) }));

const A1 = jwt({ sub: 'u1', n: 1 });
const A2 = jwt({ sub: 'u1', n: 2 });
const ORG = jwt({ org_id: 'org-a', n: 1 });
const ORG2 = jwt({ org_id: 'org-a', n: 2 });
const OTHER = jwt({ org_id: 'org-b' });

interface Case {
  name: string;
  /** Stored before the request: an organization token, and whether the token pair is there at all. */
  storedOrg?: string;
  noTokens?: boolean;
  options: Omit<Recovery, 'seen' | 'organization'> & { org?: { organizationId?: string; remintRefused?: string } };
  /** The answer to each bearer; anything unlisted answers `otherwise`. */
  answers: Record<string, number>;
  otherwise: number;
  refresh?: number;
  /** What the fake minting hands out, by the access token it is given ('' for none). */
  mints?: Record<string, string | null>;
  sent: (string | null)[];
  minted?: (string | null)[];
  outcome: number | 'rejected';
  signedOut?: boolean;
}

const cases: Case[] = [
  { name: 'a 200 goes once', options: { refreshFailure: 'sign-out' }, answers: { [A1]: 200 }, otherwise: 500, sent: [A1], outcome: 200 },
  {
    name: 'a 401 refreshes and goes again with the new access token',
    options: { refreshFailure: 'sign-out' },
    answers: { [A2]: 200 },
    otherwise: 401,
    refresh: 200,
    sent: [A1, A2],
    outcome: 200,
  },
  {
    name: 'a second 401 is the answer',
    options: { refreshFailure: 'sign-out' },
    answers: {},
    otherwise: 401,
    refresh: 200,
    sent: [A1, A2],
    outcome: 401,
  },
  {
    name: 'a 401 without the token pair is the answer',
    noTokens: true,
    options: { refreshFailure: 'sign-out' },
    answers: {},
    otherwise: 401,
    sent: [A1],
    outcome: 401,
  },
  {
    name: 'a refused refresh signs out and answers the first answer',
    options: { refreshFailure: 'sign-out' },
    answers: {},
    otherwise: 401,
    refresh: 401,
    sent: [A1],
    outcome: 401,
    signedOut: true,
  },
  {
    name: 'a refresh failing for a passing reason keeps the session',
    options: { refreshFailure: 'sign-out' },
    answers: {},
    otherwise: 401,
    refresh: 503,
    sent: [A1],
    outcome: 401,
  },
  {
    name: 'refreshFailure throw lets a refused refresh reach the caller',
    options: { refreshFailure: 'throw' },
    answers: {},
    otherwise: 401,
    refresh: 401,
    sent: [A1],
    outcome: 'rejected',
  },
  {
    name: 'with organizations a 401 refreshes, mints with the new token and goes with it',
    storedOrg: ORG,
    options: { refreshFailure: 'sign-out', bearer: ORG, org: {} },
    answers: { [ORG2]: 200 },
    otherwise: 401,
    refresh: 200,
    mints: { [A2]: ORG2 },
    sent: [ORG, ORG2],
    minted: [A2],
    outcome: 200,
  },
  {
    name: 'a minted token of another organization is not used: the retry carries the access token',
    options: { refreshFailure: 'sign-out', org: { organizationId: 'org-a' } },
    answers: { [A2]: 200 },
    otherwise: 401,
    refresh: 200,
    mints: { [A2]: OTHER },
    sent: [A1, A2],
    minted: [A2],
    outcome: 200,
  },
  {
    name: 'remintRefused mints again with the held access token before any refresh',
    storedOrg: ORG,
    options: { refreshFailure: 'sign-out', bearer: ORG, org: { remintRefused: ORG } },
    answers: { [ORG2]: 200 },
    otherwise: 401,
    mints: { [A1]: ORG2 },
    sent: [ORG, ORG2],
    minted: [A1],
    outcome: 200,
  },
  {
    name: 'remintRefused falls back to the refresh when no token can be minted',
    storedOrg: ORG,
    options: { refreshFailure: 'sign-out', bearer: ORG, org: { remintRefused: ORG } },
    answers: { [A2]: 200 },
    otherwise: 401,
    refresh: 200,
    mints: {},
    sent: [ORG, A2],
    minted: [A1, A2],
    outcome: 200,
  },
  {
    name: 'without organizations a 403 is the answer',
    options: { refreshFailure: 'sign-out' },
    answers: {},
    otherwise: 403,
    sent: [A1],
    outcome: 403,
  },
  {
    name: 'with organizations a 403 sent without an organization token mints one and goes again',
    options: { refreshFailure: 'sign-out', org: {} },
    answers: { [ORG]: 200 },
    otherwise: 403,
    mints: { '': ORG },
    sent: [A1, ORG],
    minted: [null],
    outcome: 200,
  },
  {
    name: 'a 403 while an organization token is stored is the answer',
    storedOrg: ORG,
    options: { refreshFailure: 'sign-out', bearer: ORG, org: {} },
    answers: {},
    otherwise: 403,
    sent: [ORG],
    outcome: 403,
  },
];

beforeEach(() => {
  vi.mocked(navigateTo).mockClear();
  setPath('/acme/tickets');
});

describe('sendWithRecovery', () => {
  it.each(cases)('$name', async (c) => {
    if (c.noTokens) localStorage.setItem('access_token', A1);
    else storeTokens(A1, 'r1');
    if (c.storedOrg) storeOrganizationToken(c.storedOrg);
    const refreshes = fakeFetch(() => (c.refresh === 200 ? json(200, { access_token: A2, refresh_token: 'r2' }) : json(c.refresh ?? 500, {})));
    const sent: (string | null)[] = [];
    const answers: Response[] = [];
    const send = async (bearer: string | null) => {
      sent.push(bearer);
      answers.push(new Response('{}', { status: (bearer && c.answers[bearer]) || c.otherwise }));
      return answers[answers.length - 1];
    };
    const minted: (string | null)[] = [];
    const mint = async (access: string | null) => {
      minted.push(access);
      return c.mints?.[access ?? ''] ?? null;
    };
    const { org, ...rest } = c.options;
    const run = sendWithRecovery(send, { ...rest, seen: A1, organization: org && { ...org, mint } });

    let returned: Response | undefined;
    if (c.outcome === 'rejected') await expect(run).rejects.toBeInstanceOf(RefreshRejectedError);
    else expect((returned = await run).status).toBe(c.outcome);
    await settle();
    // An answer nobody reads holds its connection until collected: every one not handed back is let go.
    expect(answers.filter((a) => a !== returned).map((a) => a.bodyUsed)).toEqual(answers.filter((a) => a !== returned).map(() => true));
    if (returned) expect(returned.bodyUsed).toBe(false);
    expect(sent).toEqual(c.sent);
    expect(minted).toEqual(c.minted ?? []);
    expect(refreshes.to('/api/auth/refresh')).toHaveLength(c.refresh === undefined ? 0 : 1);
    expect(vi.mocked(navigateTo).mock.calls.length > 0).toBe(Boolean(c.signedOut));
    if (c.signedOut) expect(getAccessToken()).toBeNull();
    else if (!c.noTokens) expect(getAccessToken()).toBe(c.refresh === 200 ? A2 : A1);
  });

  it('drops the stored organization token after a refresh, before minting', async () => {
    storeTokens(A1, 'r1');
    storeOrganizationToken(ORG);
    fakeFetch(() => json(200, { access_token: A2, refresh_token: 'r2' }));
    let storedWhenMinting: string | null = 'unset';
    const res = await sendWithRecovery(async (bearer) => new Response(null, { status: bearer === A2 ? 200 : 401 }), {
      seen: A1,
      bearer: ORG,
      organization: {
        mint: async () => {
          storedWhenMinting = getOrganizationToken();
          return null;
        },
      },
      refreshFailure: 'sign-out',
    });
    expect(res.status).toBe(200);
    expect(storedWhenMinting).toBeNull();
  });
});
