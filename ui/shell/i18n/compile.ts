import { IntlMessageFormat } from 'intl-messageformat';
import type { Plugin } from 'vite';

/**
 * Formats a catalogue's ICU patterns once, when it is built: labels take no values, so each
 * pattern's text is known ahead and the page needs no message parser. A pattern that cannot be
 * formatted without values stays as written, as a lookup showed it before.
 */
export function compileCatalogue(catalogue: Record<string, unknown>, language: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, pattern] of Object.entries(catalogue)) {
    if (typeof pattern !== 'string') continue;
    try {
      out[key] = String(new IntlMessageFormat(pattern, language).format());
    } catch {
      out[key] = pattern;
    }
  }
  return out;
}

const catalogueFile = /[\\/]shell[\\/]i18n[\\/]([a-z]{2})\.json$/;

/** Serves the message catalogues already formatted (builds, the dev server and the unit tests). */
export function precompiledCatalogues(read: (file: string) => string): Plugin {
  return {
    name: 'tavrix-catalogues',
    enforce: 'pre',
    load(id) {
      const match = catalogueFile.exec(id.split('?')[0]);
      if (!match) return null;
      const file = id.split('?')[0];
      this.addWatchFile(file);
      return JSON.stringify(compileCatalogue(JSON.parse(read(file)) as Record<string, unknown>, match[1]));
    },
  };
}
