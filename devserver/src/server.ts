// startDevServer: the authentication server, the tenant servers, the hub and the
// update manifest in one process.
import { mkdirSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { registerAccounts } from './auth/accounts';
import { registerDirectory } from './auth/directory';
import { registerConnect } from './connect/catalog';
import { OutboxWorker } from './connect/outbox';
import { registerPeerApp, resetPeer } from './connect/peerApp';
import { registerOAuth } from './auth/oauth';
import { registerSite } from './auth/site';
import { Clock } from './clock';
import type { Ctx, Settings } from './context';
import { clearAll, seed } from './db/seed';
import { Store } from './db/store';
import { APP_ORIGINS, WEB_ORIGINS } from './http/cors';
import { ok } from './http/envelope';
import { DEFAULT_LIMITS, type Limits } from './http/rateLimit';
import { Router } from './http/router';
import { createListener } from './http/server';
import { ChatSockets } from './chat/socket';
import { closeObjectStore, objectStore } from './chat/messages';
import { TicketHub } from './hub/hub';
import { loadSecrets } from './secrets';
import { registerTenant } from './tenant/routes';
import { slaPass, startSlaWatch } from './tenant/sla';
import { registerControls } from './testing/controls';
import { defaultTokenState } from './auth/tokens';
import { Faults } from './testing/faults';
import { stallOf } from './testing/stall';
import { registerTestTiles } from './testing/tile';
import { registerUpdates, UpdateFiles } from './updates';
import { registerPlatform } from './whatsapp/platform';
import { whatsappFromEnv, type WhatsAppOverrides } from './whatsapp/config';
import { DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD } from './defaults';

export { DEFAULT_APP_ID, DEFAULT_DEMO_PASSWORD };
export const VERSION = '0.1.20';

export interface DevServerOptions {
  host?: string;
  /** Port of the authentication and update server (default 4800; 0 picks a free one). */
  authPort?: number;
  /** Ports of the tenant servers (default 4801 and 4802). */
  tenantPorts?: number[];
  /** Keep the data in memory (fresh demo seed, secrets per process). */
  memory?: boolean;
  /** Data directory (default $XDG_DATA_HOME/tavrix-devserver). */
  dataDir?: string;
  /** Mount the "/__test__/" controls. */
  test?: boolean;
  /** Extra origins admitted by CORS (only honoured in test mode). */
  allowOrigins?: string[];
  appId?: string;
  demoPassword?: string;
  /** Version offered by the generated update manifest. */
  version?: string;
  /** The most file bytes one upload through the server may carry (default 500 MB). */
  maxUploadBytes?: number;
  /** The messaging channel's configuration; the WHATSAPP_* environment overrides it. */
  whatsapp?: WhatsAppOverrides;
  /** Usernames of platform administrators (default: DEVSERVER_PLATFORM_ADMINS, else "demo"). */
  platformAdmins?: string[];
  /** Abuse limits (sign-in failures, chat frame rate); unset ones keep their defaults. */
  limits?: Partial<Limits>;
  /** How often outgoing events are delivered (default 250 ms; 0: only through the test control). */
  eventDeliveryMs?: number;
  log?: (line: string) => void;
}

export interface DevServer {
  host: string;
  authPort: number;
  tenantPorts: number[];
  authUrl: string;
  tenantUrls: string[];
  dataDir: string | null;
  /** Internals for in-process tests. */
  ctx: Ctx;
  /** Every route of every server, with the base URL it answers on. */
  routes: { base: string; method: string; pattern: string }[];
  close(): Promise<void>;
}

export function defaultDataDir(): string {
  const xdg = process.env.XDG_DATA_HOME;
  return join(xdg && xdg.trim() !== '' ? xdg : join(homedir(), '.local', 'share'), 'tavrix-devserver');
}

function listen(server: Server, port: number, host: string): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve((server.address() as AddressInfo).port);
    });
  });
}

export async function startDevServer(options: DevServerOptions = {}): Promise<DevServer> {
  const host = options.host ?? '127.0.0.1';
  const tenantPorts = options.tenantPorts ?? [4801, 4802];
  if (tenantPorts.length < 1) throw new Error('At least one tenant port is needed');
  const log = options.log ?? ((line: string) => console.log(line));
  const dataDir = options.memory ? null : (options.dataDir ?? defaultDataDir());
  if (dataDir) mkdirSync(dataDir, { recursive: true, mode: 0o700 });

  const webOrigins = [...WEB_ORIGINS, ...(options.test ? (options.allowOrigins ?? []) : [])];
  const allowedOrigins = new Set<string>([...APP_ORIGINS, ...webOrigins]);
  const settings: Settings = {
    host,
    appId: (options.appId ?? DEFAULT_APP_ID).toLowerCase(),
    clientId: 'tavrix-front',
    demoPassword: options.demoPassword ?? process.env.DEVSERVER_DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD,
    testMode: !!options.test,
    version: options.version ?? VERSION,
    dataDir,
    allowedOrigins,
    redirectUris: new Set(['io.omberly.tavrix://oauth/callback', ...webOrigins.map((o) => `${o}/auth/callback`)]),
    maxUploadBytes: options.maxUploadBytes,
    whatsapp: { ...whatsappFromEnv(), ...options.whatsapp },
    platformAdmins: new Set(
      options.platformAdmins ??
        (process.env.DEVSERVER_PLATFORM_ADMINS ?? 'demo')
          .split(',')
          .map((x) => x.trim())
          .filter(Boolean),
    ),
    limits: { ...DEFAULT_LIMITS, ...(options.limits ?? {}) },
  };

  const store = Store.open(dataDir ? join(dataDir, 'devserver.sqlite') : ':memory:');
  const clock = new Clock();
  const hub = new TicketHub();
  const ports = { auth: 0, tenants: tenantPorts.map(() => 0) };
  const ctx: Ctx = {
    tokens: defaultTokenState(),
    store,
    clock,
    secrets: loadSecrets(dataDir, tenantPorts.length),
    settings,
    hub,
    authUrl: () => `http://${host}:${ports.auth}`,
    tenantUrl: (i) => `http://${host}:${ports.tenants[i]}`,
    tenantCount: () => tenantPorts.length,
    log,
  };
  hub.bind(ctx);

  const reseed = async () => {
    resetPeer(ctx);
    clearAll(store);
    await seed(store, { appId: settings.appId, demoPassword: settings.demoPassword, now: clock.now() });
    // Clocks already past due in the seed are not news.
    slaPass(ctx, true);
  };
  const empty = store.get<{ n: number }>('SELECT COUNT(*) AS n FROM users')!.n === 0;
  if (empty) await reseed();

  const faults = new Faults();
  const updates = new UpdateFiles();
  const startedAt = Date.now();

  const slaTick = { fn: () => 0 };
  const outbox = new OutboxWorker(ctx, options.eventDeliveryMs ?? 250);
  const common = (r: Router, name: string) => {
    r.get('/healthz', () => ok({ server: name, time: new Date(clock.now()).toISOString() }, 'ok'));
    if (settings.testMode) registerControls(ctx, r, { faults, updates, reseed, slaTick: () => slaTick.fn(), deliverEvents: () => outbox.pass(true) });
    if (settings.testMode) registerTestTiles(r);
  };

  const authRouter = new Router();
  common(authRouter, 'auth');
  registerOAuth(ctx, authRouter);
  registerAccounts(ctx, authRouter);
  registerDirectory(ctx, authRouter);
  registerSite(ctx, authRouter);
  registerUpdates(ctx, authRouter, updates, startedAt);
  registerPlatform(ctx, authRouter);
  registerConnect(ctx, authRouter);
  if (settings.testMode) registerPeerApp(ctx, authRouter);

  const servers: Server[] = [];
  const chats = new ChatSockets(ctx);
  const storage = objectStore(ctx);
  // Any write may end a session or a right: open sockets are checked again after each.
  const afterWrite = () => {
    hub.recheck();
    chats.recheck();
  };
  const authServer = createServer(createListener({ name: 'auth', router: authRouter, allowedOrigins, faults, log, afterWrite }));
  servers.push(authServer);
  const tenantRouters: Router[] = [];
  const tenantServers = tenantPorts.map((_, i) => {
    const r = new Router();
    tenantRouters.push(r);
    common(r, `tenant-${i + 1}`);
    registerTenant(ctx, r, i);
    const s = createServer(storage.wrap(createListener({ name: `tenant-${i + 1}`, router: r, allowedOrigins, faults, log, afterWrite, stall: stallOf(ctx) })));
    hub.attach(s, i);
    chats.attach(s, i);
    servers.push(s);
    return s;
  });

  try {
    ports.auth = await listen(authServer, options.authPort ?? 4800, host);
    for (let i = 0; i < tenantServers.length; i++) ports.tenants[i] = await listen(tenantServers[i], tenantPorts[i], host);
  } catch (e) {
    for (const s of servers) s.close();
    hub.shutdown();
    chats.shutdown();
    closeObjectStore(ctx);
    store.close();
    throw e;
  }
  const sla = startSlaWatch(ctx);
  slaTick.fn = sla.tick;
  outbox.start();

  let closed = false;
  return {
    host,
    authPort: ports.auth,
    tenantPorts: [...ports.tenants],
    authUrl: ctx.authUrl(),
    tenantUrls: ports.tenants.map((_, i) => ctx.tenantUrl(i)),
    dataDir,
    ctx,
    routes: [
      ...authRouter.list().map((x) => ({ base: ctx.authUrl(), ...x })),
      ...tenantRouters.flatMap((r, i) => r.list().map((x) => ({ base: ctx.tenantUrl(i), ...x }))),
    ],
    async close() {
      if (closed) return;
      closed = true;
      sla.stop();
      await outbox.stop();
      hub.shutdown();
      chats.shutdown();
      await Promise.all(
        servers.map(
          (s) =>
            new Promise<void>((resolve) => {
              s.close(() => resolve());
              s.closeAllConnections();
            }),
        ),
      );
      closeObjectStore(ctx);
      store.close();
    },
  };
}
