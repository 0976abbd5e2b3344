// The host's injected bridge object and the errors of the page side.
import { BRIDGE_GLOBAL, detectPlatform, type PlatformName } from './platform';

/** What the host injects under `window.__TAVRIX_IPC__`. */
export interface BridgeObject {
  invoke(cmd: string, args: object): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  callback(id: number, payload: unknown): void;
}

/** Raised, without any bridge call, where the bridge may not be used. */
export class BridgeUnavailableError extends Error {
  readonly platform: PlatformName;
  constructor(what: string, platform: PlatformName) {
    super(`${what} is not available on ${platform}`);
    this.name = 'BridgeUnavailableError';
    this.platform = platform;
  }
}

/**
 * The bridge object, or an error explaining why it may not be used. In an
 * ordinary browser this answers an error even when a page script has planted
 * an object under the global name: the probe decides, not the object.
 */
export function requireBridge(what: string): BridgeObject {
  const { platform } = detectPlatform();
  if (platform === 'Web') throw new BridgeUnavailableError(what, platform);
  const candidate = (window as unknown as Record<string, unknown>)[BRIDGE_GLOBAL] as Partial<BridgeObject> | undefined;
  if (
    !candidate ||
    typeof candidate.invoke !== 'function' ||
    typeof candidate.transformCallback !== 'function' ||
    typeof candidate.unregisterCallback !== 'function'
  ) {
    throw new BridgeUnavailableError(what, platform);
  }
  return candidate as BridgeObject;
}

/** Rejects unless the probe answers one of `allowed`; no bridge call is made. */
export function requirePlatform(what: string, allowed: readonly PlatformName[]): void {
  const { platform } = detectPlatform();
  if (!allowed.includes(platform)) throw new BridgeUnavailableError(what, platform);
}

/**
 * The text of a bridge failure. The host's own services reject with their
 * error text as a plain string; other failures are errors or JSON values.
 */
export function bridgeErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  if (error === undefined || error === null) return '';
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}
