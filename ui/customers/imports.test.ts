import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Tickets are raised for contacts and organizations, so the tickets folder builds on this one. The
// contact view's ticket list reaches this folder from the route that puts the two together; an
// import from here into tickets would tie the two features into one again.
const UI = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function sourcesOf(folder: string): string[] {
  return readdirSync(join(UI, folder), { recursive: true, encoding: 'utf8' })
    .filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f))
    .map((f) => join(UI, folder, f));
}

/** "file: import" for each import of a source in `from` that lands in the folder `to`. */
function importsInto(from: string, to: string): string[] {
  return sourcesOf(from).flatMap((file) =>
    [...readFileSync(file, 'utf8').matchAll(/(?:from|import)\s*\(?\s*'(\.[^']*)'/g)]
      .map((m) => m[1])
      .filter((spec) => relative(UI, resolve(dirname(file), spec)).split(/[\\/]/)[0] === to)
      .map((spec) => `${relative(UI, file)}: ${spec}`),
  );
}

describe('the customers and tickets folders', () => {
  it('finds the imports it looks for', () => {
    expect(importsInto('tickets', 'customers')).toContain('tickets/contact/contactTickets.ts: ../../customers/contactTickets');
  });

  it('do not import each other both ways', () => {
    const cycle = { customersToTickets: importsInto('customers', 'tickets'), ticketsToCustomers: importsInto('tickets', 'customers') };
    expect(cycle.customersToTickets.length === 0 || cycle.ticketsToCustomers.length === 0, JSON.stringify(cycle, null, 2)).toBe(true);
  });
});
