import { readdirSync, readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Tickets and customers both build on this folder; an import from either back into it would tie
// the two features together again.
const HERE = dirname(fileURLToPath(import.meta.url));

describe('the custom-field module', () => {
  it('imports nothing from the features that use it', () => {
    const sources = readdirSync(HERE).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
    expect(sources.length).toBeGreaterThan(3);
    const reaching = sources.flatMap((f) =>
      [...readFileSync(`${HERE}/${f}`, 'utf8').matchAll(/(?:from|import)\s*\(?\s*'([^']+)'/g)]
        .map((m) => m[1])
        .filter((spec) => /^\.\.\/(tickets|customers|reports)\//.test(spec))
        .map((spec) => `${f}: ${spec}`),
    );
    expect(reaching).toEqual([]);
  });
});
