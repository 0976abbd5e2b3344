import { readdirSync, readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Every feature builds on the kit (the record picker serves tickets and customers alike); a kit
// module that reached into a feature would tie the features that use it to that one.
const HERE = dirname(fileURLToPath(import.meta.url));

describe('the kit', () => {
  it('imports nothing from the features', () => {
    const sources = readdirSync(HERE).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
    expect(sources).toContain('RecordPicker.tsx');
    const reaching = sources.flatMap((f) =>
      [...readFileSync(`${HERE}/${f}`, 'utf8').matchAll(/(?:from|import)\s*\(?\s*'([^']+)'/g)]
        .map((m) => m[1])
        .filter((spec) => /^\.\.\/(tickets|customers|team|reports|settings|account|custom-fields)\//.test(spec))
        .map((spec) => `${f}: ${spec}`),
    );
    expect(reaching).toEqual([]);
  });
});
