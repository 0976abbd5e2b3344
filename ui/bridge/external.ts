// Opening an address outside the application. Inside the host the system's
// default handler opens it; in a browser, or when the host refuses, a new
// browser window does. Only web, e-mail and telephone addresses ever leave
// the application: anything else (javascript:, file:, data:, ftp: …) is
// dropped with a warning rather than handed to a new window.
import { invoke } from './invoke';
import { bridgeErrorText } from './ipc';
import { detectPlatform } from './platform';

export const EXTERNAL_SCHEMES: readonly string[] = ['http:', 'https:', 'mailto:', 'tel:'];

/** How an address was handled. */
export type ExternalOpenResult = 'opener' | 'window' | 'dropped';

/** The parsed address when it may leave the application, else null. */
export function externalAddress(url: string): URL | null {
  let parsed: URL;
  try {
    parsed = new URL(String(url).trim());
  } catch {
    return null;
  }
  return EXTERNAL_SCHEMES.includes(parsed.protocol) ? parsed : null;
}

function describeScheme(url: string): string {
  const scheme = /^\s*([a-z][a-z0-9+.-]*):/i.exec(String(url));
  return scheme ? `the scheme "${scheme[1].toLowerCase()}"` : 'no scheme';
}

/**
 * Opens `url` outside the application. Never rejects: a refused or failed
 * opening falls back to a new window, and a disallowed address is dropped.
 */
export async function openExternal(url: string): Promise<ExternalOpenResult> {
  const address = externalAddress(url);
  if (!address) {
    console.warn(`[bridge] not opening an address of ${describeScheme(url)}: only http, https, mailto and tel leave the application`);
    return 'dropped';
  }
  if (detectPlatform().platform !== 'Web') {
    try {
      await invoke('plugin:opener|open_url', { url: address.href });
      return 'opener';
    } catch (error) {
      console.warn('[bridge] the system could not open the address, using a new window:', bridgeErrorText(error));
    }
  }
  window.open(address.href, '_blank', 'noopener,noreferrer');
  return 'window';
}
