// A stand-in for the desktop host's injected bridge, for tests: commands are
// answered by handlers and channel messages are delivered the way the host
// delivers them ({ index, message } items, then the end marker).
import { BRIDGE_GLOBAL } from '../../bridge/platform';

export type Handler = (args: Record<string, unknown>, host: FakeHost) => unknown;

export interface FakeHost {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  handlers: Record<string, Handler>;
  /**
   * Sends messages to the channel named by `channel` ("__CHANNEL__:{id}"),
   * numbered from `from`, then (unless `end` is false) the end marker.
   */
  stream(channel: unknown, messages: unknown[], options?: { from?: number; end?: boolean }): void;
  commands(): string[];
  remove(): void;
}

export function installFakeHost(handlers: Record<string, Handler> = {}): FakeHost {
  const callbacks = new Map<number, (payload: unknown) => void>();
  let nextId = 1;
  const host: FakeHost = {
    calls: [],
    handlers,
    stream(channel, messages, { from = 0, end = true } = {}) {
      const id = Number(String(channel).replace('__CHANNEL__:', ''));
      messages.forEach((message, i) => callbacks.get(id)?.({ index: from + i, message }));
      if (end) callbacks.get(id)?.({ index: from + messages.length, end: true });
    },
    commands() {
      return host.calls.map((c) => c.cmd);
    },
    remove() {
      delete (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL];
    },
  };
  const bridge = {
    async invoke(cmd: string, args: Record<string, unknown>) {
      host.calls.push({ cmd, args });
      const handler = host.handlers[cmd];
      if (!handler) throw `command ${cmd} not allowed`;
      return handler(args, host);
    },
    transformCallback(fn: (payload: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    callback(id: number, payload: unknown) {
      callbacks.get(id)?.(payload);
    },
  };
  (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL] = bridge;
  return host;
}

export function record(version: string, extra: Record<string, unknown> = {}) {
  return { rid: 7, currentVersion: '0.1.20', version, date: '2025-03-01T10:00:00Z', body: `Notes of ${version}`, rawJson: { version }, ...extra };
}

/** Download events of `total` bytes in chunks of `chunk`, with or without the length. */
export function downloadEvents(total: number, chunk: number, withLength = true): unknown[] {
  const events: unknown[] = [{ event: 'Started', data: withLength ? { contentLength: total } : {} }];
  for (let sent = 0; sent < total; sent += chunk) {
    events.push({ event: 'Progress', data: { chunkLength: Math.min(chunk, total - sent) } });
  }
  events.push({ event: 'Finished', data: {} });
  return events;
}
