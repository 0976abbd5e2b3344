// What the application tells about itself: its version (the host's on a
// native platform, this build's in a browser), where it runs, and the
// preferences the profile keeps.
import { useEffect, useState } from 'react';
import { appVersionOrFallback } from '../../bridge/commands';
import { detectPlatform, isNative } from '../../bridge/platform';
import { openExternal } from '../../bridge/external';
import { config } from '../../config';

/** The version to show; a host that cannot answer reads as the fallback version. */
export async function appVersion(): Promise<string> {
  return isNative() ? appVersionOrFallback() : config.buildVersion;
}

/** The version once known ("" until then). */
export function useAppVersion(): string {
  const [version, setVersion] = useState('');
  useEffect(() => {
    let live = true;
    void appVersion().then((v) => live && setVersion(v));
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export function platformInfo() {
  return detectPlatform();
}

// ── interface language ─────────────────────────────────────────────────────

export const APP_LANGUAGE_KEY = 'app_language';

export interface OfferedLanguage {
  code: string;
  label: string;
  native: string;
}

export const OFFERED_LANGUAGES: readonly OfferedLanguage[] = [{ code: 'en', label: 'English', native: 'English' }];

/** The chosen interface language; a stored code that is not offered counts as English. */
export function chosenLanguage(): OfferedLanguage {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(APP_LANGUAGE_KEY);
  } catch {
    // no storage
  }
  return OFFERED_LANGUAGES.find((l) => l.code === stored) ?? OFFERED_LANGUAGES[0];
}

export function chooseLanguage(code: string): void {
  try {
    localStorage.setItem(APP_LANGUAGE_KEY, code);
  } catch {
    // The choice lasts only while the page is open.
  }
}

// ── leaving the application ────────────────────────────────────────────────

export const STORE_PACKAGE = 'io.omberly.tavrix';
export const SHARE_TEXT = 'Tavrix — customer support and ticket management. Check it out:';

/** The store page where the application can be rated. */
export function rateAppUrl(): string {
  if (detectPlatform().platform === 'Android') return `https://play.google.com/store/apps/details?id=${STORE_PACKAGE}`;
  return `https://apps.apple.com/app/id${encodeURIComponent(config.appStoreId)}?action=write-review`;
}

/** The platform's share sheet; without one, or when it fails, the web site opens. */
export async function shareApp(): Promise<void> {
  const data = { title: 'Tavrix', text: SHARE_TEXT, url: config.siteUrl };
  if (typeof navigator !== 'undefined' && typeof navigator.share === 'function') {
    try {
      await navigator.share(data);
      return;
    } catch (err) {
      console.warn('Could not share:', err);
    }
  }
  await openExternal(config.siteUrl);
}

/** A "mailto:" address with an encoded subject and body. */
export function mailto(address: string, subject?: string, body?: string): string {
  const query = [subject !== undefined ? `subject=${encodeURIComponent(subject)}` : '', body !== undefined ? `body=${encodeURIComponent(body)}` : '']
    .filter(Boolean)
    .join('&');
  return `mailto:${address}${query ? `?${query}` : ''}`;
}
