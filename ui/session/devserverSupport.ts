// Test helpers for running the session against devserver in this process, on
// loopback: the page's globals the session reads, the server itself and a real
// sign-in.
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { startDevServer, type DevServer } from '../../devserver/src/server';
import { signInTokens, type Tokens } from '../../devserver/src/testing/signIn';

export const PASSWORD = 'integration-pass-1';
export const APP_ID = '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10';

class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
}

/**
 * Stubs the page's globals that the session reads: storage and the current
 * address. Answers the function that moves the address to a path.
 */
export function stubPage(): (path: string) => void {
  const page = { pathname: '/', href: 'http://127.0.0.1:5173/', protocol: 'http:' };
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.stubGlobal('sessionStorage', new MemoryStorage());
  vi.stubGlobal('location', page);
  return (path: string) => {
    page.pathname = path;
    page.href = `http://127.0.0.1:5173${path}`;
  };
}

/** Starts devserver on free ports with its test controls and points the session's modules at it. */
export async function startSessionDevServer(): Promise<DevServer> {
  const server = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], demoPassword: PASSWORD, log: () => undefined });
  // The authentication server's address is a build setting: set it before the
  // session's modules read it.
  vi.stubEnv('VITE_AUTH_SERVER_URL', server.authUrl);
  vi.resetModules();
  return server;
}

/** The authorization-code flow with PKCE, as the sign-in screens run it. */
export function signIn(server: DevServer, username = 'demo'): Promise<Tokens> {
  return signInTokens(server.authUrl, { username, password: PASSWORD });
}

/**
 * The hooks of a file of session tests against devserver: devserver started (and the session's
 * modules loaded by `load`, after the address is set) before the file's tests, stopped after
 * them; each test starts at "/" with empty storage, signed in as demo. Answers the server.
 */
export function signedInAgainstDevServer(
  goTo: (path: string) => void,
  load: () => Promise<{ storeTokens(access: string, refresh: string): void }>,
): () => DevServer {
  let server: DevServer | undefined;
  let session: { storeTokens(access: string, refresh: string): void };
  beforeAll(async () => {
    server = await startSessionDevServer();
    session = await load();
  }, 60000);
  afterAll(async () => {
    vi.unstubAllEnvs();
    await server?.close();
  });
  beforeEach(async () => {
    localStorage.clear();
    goTo('/');
    const { access, refresh } = await signIn(server!);
    session.storeTokens(access, refresh);
  });
  return () => server!;
}
