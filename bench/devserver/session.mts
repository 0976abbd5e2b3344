// A demo session for the devserver benchmarks: signs in as demo through the
// authorization-code flow and finds an organization's tenant server.
import type { DevServer } from '../../devserver/src/server';
import { organizationNamed, signIn as signInFixture, type Organization } from '../../devserver/src/testing/signIn';

export async function signIn(s: DevServer, nick: string): Promise<{ token: string; org: Organization }> {
  const session = await signInFixture(s.authUrl, { password: process.env.DEVSERVER_DEMO_PASSWORD });
  return { token: session.access, org: organizationNamed(session, nick) };
}
