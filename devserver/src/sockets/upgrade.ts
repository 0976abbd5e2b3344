// What the hub and the conversation sockets do alike around an upgrade: the request's checks run
// first (a failed one is refused as a plain HTTP answer), and an admitted client is kept until
// its socket closes, its rights checked again when its token expires.
import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import type { WebSocket, WebSocketServer } from 'ws';
import type { Ctx } from '../context';
import type { Caller } from '../tenant/caller';
import { atExpiry } from './access';
import { refuseUpgradeFor } from './refuse';

/** Upgrades the request when `check` passes, handing on what it answered; a throw refuses it. */
export function upgradeChecked<T>(
  wss: WebSocketServer,
  upgrade: { req: IncomingMessage; socket: Duplex; head: Buffer },
  check: () => T,
  admitted: (ws: WebSocket, checked: T) => void,
): void {
  let checked: T;
  try {
    checked = check();
  } catch (e) {
    return refuseUpgradeFor(upgrade.socket, e);
  }
  wss.handleUpgrade(upgrade.req, upgrade.socket, upgrade.head, (ws) => admitted(ws, checked));
}

/** Keeps `client` in `clients` until its socket closes; `check` runs when the caller's token expires. */
export function keepClient<C extends { ws: WebSocket; stopExpiry: () => void }>(
  ctx: Ctx,
  c: Caller,
  clients: Set<C>,
  client: C,
  check: () => void,
  closed?: () => void,
): void {
  client.stopExpiry = atExpiry(ctx, c, check);
  clients.add(client);
  client.ws.on('close', () => {
    client.stopExpiry();
    clients.delete(client);
    closed?.();
  });
  client.ws.on('error', () => client.ws.terminate());
}
