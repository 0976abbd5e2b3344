// A demo session for the devserver benchmarks: signs in as demo through the
// authorization-code flow and finds an organization's tenant server.
import { createHash, randomBytes } from 'node:crypto';
import type { DevServer } from '../../devserver/src/server';

const REDIRECT = 'io.omberly.tavrix://oauth/callback';

export async function signIn(s: DevServer, nick: string): Promise<{ token: string; org: { id: string; nick_name: string; server_url: string } }> {
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const form = new URLSearchParams({
    response_type: 'code', client_id: 'tavrix-front', redirect_uri: REDIRECT, state: 'bench', scope: 'openid profile',
    code_challenge: challenge, code_challenge_method: 'S256', username: 'demo', password: process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo',
  });
  const auth = await fetch(`${s.authUrl}/oauth/authorize`, { method: 'POST', body: form, redirect: 'manual' });
  const code = new URL(auth.headers.get('location')!).searchParams.get('code')!;
  const tok = await (await fetch(`${s.authUrl}/oauth/token`, {
    method: 'POST',
    body: new URLSearchParams({ grant_type: 'authorization_code', code, redirect_uri: REDIRECT, client_id: 'tavrix-front', code_verifier: verifier }),
  })).json() as { access_token: string };
  const dir = (await (await fetch(`${s.authUrl}/api/organization/app/6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10`, {
    headers: { Authorization: `Bearer ${tok.access_token}` },
  })).json()) as { data: { id: string; nick_name: string; server_url: string }[] };
  const org = dir.data.find((o) => o.nick_name === nick);
  if (!org) throw new Error(`demo is not a member of ${nick}`);
  return { token: tok.access_token, org };
}
