import { useCallback } from 'react';
import { create } from 'zustand';

/** A flat map from label key to its text (the ICU patterns are formatted when the catalogue is built). */
export type Catalogue = Record<string, string>;
export type Language = 'en' | 'ar';

export const FALLBACK_LANGUAGE: Language = 'en';
/** Local-storage key naming the catalogue to use; the application never writes it. */
export const LANGUAGE_KEY = 'language';

// Each catalogue is its own chunk, fetched the first time its language is needed.
const loaders: Record<Language, () => Promise<Catalogue>> = {
  en: () => import('./en.json').then((m) => m.default as Catalogue),
  ar: () => import('./ar.json').then((m) => m.default as Catalogue),
};

interface I18nState {
  language: Language;
  catalogues: Partial<Record<Language, Catalogue>>;
}

export const useI18nStore = create<I18nState>(() => ({ language: FALLBACK_LANGUAGE, catalogues: {} }));

const pending = new Map<Language, Promise<Catalogue>>();

/** A regional code uses its base language's catalogue; a language without one uses English. */
export function resolveLanguage(code: string | null | undefined): Language {
  const base = (code ?? '').trim().toLowerCase().split(/[-_]/)[0];
  return base in loaders ? (base as Language) : FALLBACK_LANGUAGE;
}

function loadCatalogue(language: Language): Promise<Catalogue> {
  const loaded = useI18nStore.getState().catalogues[language];
  if (loaded) return Promise.resolve(loaded);
  let running = pending.get(language);
  if (!running) {
    running = loaders[language]().then(
      (catalogue) => {
        useI18nStore.setState((s) => ({ catalogues: { ...s.catalogues, [language]: catalogue } }));
        return catalogue;
      },
      (error: unknown) => {
        // A failed chunk load may succeed later (the network came back): allow a retry.
        pending.delete(language);
        throw error;
      },
    );
    pending.set(language, running);
  }
  return running;
}

function storedLanguage(): string | null {
  try {
    return localStorage.getItem(LANGUAGE_KEY);
  } catch {
    return null;
  }
}

/** Chooses the start language (stored choice, else the browser's, else English) and starts loading it. */
export function initI18n(): void {
  const preferred = storedLanguage() || (typeof navigator !== 'undefined' ? navigator.language : '') || FALLBACK_LANGUAGE;
  setLanguage(preferred);
}

/** Switches the current language; lookups re-render once its catalogue has arrived. */
export function setLanguage(code: string): void {
  const language = resolveLanguage(code);
  useI18nStore.setState({ language });
  void waitForCatalogue().catch((error: unknown) => console.warn('Could not load the message catalogue:', error));
}

/** Completes when the current language's catalogue (and the fallback it leans on) is loaded. */
export async function waitForCatalogue(): Promise<void> {
  const { language } = useI18nStore.getState();
  await Promise.all([loadCatalogue(language), language === FALLBACK_LANGUAGE ? null : loadCatalogue(FALLBACK_LANGUAGE)]);
}

function lookup(state: I18nState, key: string): string {
  const text = state.catalogues[state.language]?.[key] ?? state.catalogues[FALLBACK_LANGUAGE]?.[key];
  if (text === undefined) {
    console.warn(`Missing catalogue key "${key}"`);
    return key;
  }
  return text;
}

/** Looks a label up in the current catalogue, then English; an unknown key is shown as itself. */
export function translate(key: string): string {
  return lookup(useI18nStore.getState(), key);
}

/** The reactive form of `translate`: components re-render when the language or a catalogue changes. */
export function useTranslate(): (key: string) => string {
  const language = useI18nStore((s) => s.language);
  const catalogues = useI18nStore((s) => s.catalogues);
  return useCallback((key: string) => lookup({ language, catalogues }, key), [language, catalogues]);
}
