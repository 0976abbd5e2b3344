// Opening an address outside the application. Inside the host the system's
// default handler opens it; in a browser, or when the host refuses, a new
// browser window does. Only web, e-mail and telephone addresses ever leave
// the application: anything else (javascript:, file:, data:, ftp: …) is
// dropped with a warning rather than handed to a new window.
import { invoke } from './invoke';
import { bridgeErrorText } from './ipc';
import { detectPlatform } from './platform';

export const EXTERNAL_SCHEMES: readonly string[] = ['http:', 'https:', 'mailto:', 'tel:'];

/**
 * How an address was handled: the system opened it, a browser window was opened for it, it was
 * not allowed to leave, or the system could not open it ('failed': inside the host a new window
 * was still asked for, which the host hands to the system once more, but nothing says it opened).
 */
export type ExternalOpenResult = 'opener' | 'window' | 'dropped' | 'failed';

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

async function openWithReason(url: string): Promise<{ result: ExternalOpenResult; reason: string }> {
  const address = externalAddress(url);
  if (!address) {
    const reason = `only http, https, mailto and tel leave the application, not ${describeScheme(url)}`;
    console.warn(`[bridge] not opening an address of ${describeScheme(url)}: only http, https, mailto and tel leave the application`);
    return { result: 'dropped', reason };
  }
  if (detectPlatform().platform === 'Web') {
    window.open(address.href, '_blank', 'noopener,noreferrer');
    return { result: 'window', reason: '' };
  }
  try {
    await invoke('plugin:opener|open_url', { url: address.href });
    return { result: 'opener', reason: '' };
  } catch (error) {
    const reason = bridgeErrorText(error);
    console.warn('[bridge] the system could not open the address, asking for a new window:', reason);
    // The host has no second window: it hands the address to the system again. Whether that
    // worked cannot be seen from here, so the failure stands.
    window.open(address.href, '_blank', 'noopener,noreferrer');
    return { result: 'failed', reason };
  }
}

/**
 * Opens `url` outside the application. Never rejects: a refused or failed opening inside the
 * host still asks for a new window and answers 'failed'; a disallowed address is dropped.
 */
export async function openExternal(url: string): Promise<ExternalOpenResult> {
  return (await openWithReason(url)).result;
}

/**
 * Like `openExternal`, for callers that must not go on as if the address had opened (sign-in
 * waits for the browser): rejects with the reason when it was dropped or could not be opened.
 */
export async function openExternalOrThrow(url: string): Promise<'opener' | 'window'> {
  const { result, reason } = await openWithReason(url);
  if (result === 'opener' || result === 'window') return result;
  throw new Error(reason || 'The address could not be opened');
}
