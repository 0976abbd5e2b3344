// A stand-in for the host's injected bridge, for unit tests of code that
// calls the host. It behaves like the real transport: arguments and answers
// travel as JSON, callbacks are registered by number and delivered by
// `deliver`, and an unknown command is refused.
import { BRIDGE_GLOBAL, INTERNALS_GLOBAL } from './platform';

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeBridge {
  /** Every command received, in order, with its arguments as JSON data. */
  readonly calls: FakeCall[];
  /** Page callbacks currently registered, by id. */
  readonly callbacks: Map<number, (payload: unknown) => void>;
  /** Answers `cmd` with `handler`; a handler that throws refuses the call with the thrown value. */
  on(cmd: string, handler: FakeHandler): void;
  /** Delivers `payload` to callback `id`, as the host does. */
  deliver(id: number, payload: unknown): void;
  /** The callback id inside a "__CHANNEL__:{id}" argument. */
  channelId(value: unknown): number;
  uninstall(): void;
}

export interface FakeBridgeOptions {
  /** The user agent the probe sees while the fake is installed. */
  userAgent?: string;
  maxTouchPoints?: number;
}

function json<T>(value: T): T {
  return value === undefined ? (null as T) : (JSON.parse(JSON.stringify(value)) as T);
}

export function installFakeBridge(handlers: Record<string, FakeHandler> = {}, options: FakeBridgeOptions = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const calls: FakeCall[] = [];
  const callbacks = new Map<number, (payload: unknown) => void>();
  let nextId = 1;
  const w = window as unknown as Record<string, unknown>;
  const restores: Array<() => void> = [];

  const override = (key: 'userAgent' | 'maxTouchPoints', value: unknown) => {
    const own = Object.getOwnPropertyDescriptor(navigator, key);
    Object.defineProperty(navigator, key, { configurable: true, get: () => value });
    restores.push(() => {
      if (own) Object.defineProperty(navigator, key, own);
      else delete (navigator as unknown as Record<string, unknown>)[key];
    });
  };
  if (options.userAgent !== undefined) override('userAgent', options.userAgent);
  if (options.maxTouchPoints !== undefined) override('maxTouchPoints', options.maxTouchPoints);

  w[BRIDGE_GLOBAL] = {
    invoke(cmd: string, args: object): Promise<unknown> {
      const wire = json(args) as Record<string, unknown>;
      calls.push({ cmd, args: wire });
      const handler = table.get(cmd);
      return new Promise((resolve, reject) => {
        queueMicrotask(() => {
          if (!handler) {
            reject(`command ${cmd} not allowed`);
            return;
          }
          try {
            Promise.resolve(handler(wire)).then((value) => resolve(json(value)), reject);
          } catch (error) {
            reject(error);
          }
        });
      });
    },
    transformCallback(fn: (payload: unknown) => void, once = false): number {
      const id = nextId++;
      callbacks.set(id, (payload) => {
        if (once) callbacks.delete(id);
        fn(payload);
      });
      return id;
    },
    unregisterCallback(id: number): void {
      callbacks.delete(id);
    },
    callback(id: number, payload: unknown): void {
      callbacks.get(id)?.(payload);
    },
  };
  w[INTERNALS_GLOBAL] = { metadata: { currentWindow: { label: 'main' } }, platform: 'linux' };

  return {
    calls,
    callbacks,
    on(cmd, handler) {
      table.set(cmd, handler);
    },
    deliver(id, payload) {
      callbacks.get(id)?.(json(payload));
    },
    channelId(value) {
      const match = /^__CHANNEL__:(\d+)$/.exec(String(value));
      if (!match) throw new Error(`not a channel: ${String(value)}`);
      return Number(match[1]);
    },
    uninstall() {
      delete w[BRIDGE_GLOBAL];
      delete w[INTERNALS_GLOBAL];
      for (const restore of restores.reverse()) restore();
    },
  };
}
