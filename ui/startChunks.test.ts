import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { build, type Rollup } from 'vite';

// Built as the application is; jsdom's URL is not Node's, so the paths are made from strings.
const UI = dirname(fileURLToPath(import.meta.url));

// The start page is the ticket list, signed in: the entry, the workspace layout, the list screen
// and the catalogue. Whatever the build does, those must be all that the start page loads.
const START_ROUTE = [
  /[\\/]shell[\\/]workspace[\\/]WorkspaceLayout\.tsx$/,
  /[\\/]tickets[\\/]list[\\/]TicketListPage\.tsx$/,
  /[\\/]shell[\\/]i18n[\\/]en\.json$/,
];

// What shows only after the user acts, a route fails or a timer is due, and push registration,
// which runs beside the start page: each is a chunk of its own, never part of the start page
// (named here so that a static import of one of them fails this test).
const LATER = [
  /[\\/]shell[\\/]ErrorPage\.tsx$/,
  /[\\/]shell[\\/]update[\\/](UpdateBanner|UpdateProgress|updater)\.tsx?$/,
  /[\\/]session[\\/]oauth[\\/](flow|signin)\.ts$/,
  /[\\/]session[\\/]push[\\/]push\.ts$/,
  /[\\/]session[\\/]availability[\\/]CheckInRow\.tsx$/,
  /[\\/]shell[\\/]notifications[\\/]NotificationList\.tsx$/,
  /[\\/]shell[\\/]actions[\\/]ShortcutsDialog\.tsx$/,
  /[\\/]shell[\\/]workspace[\\/]AccountMenuItems\.tsx$/,
  /[\\/]shell[\\/]search[\\/]SearchPalette\.tsx$/,
];

async function bundle(): Promise<Rollup.OutputChunk[]> {
  const out = (await build({
    root: UI,
    configFile: join(UI, 'vite.config.ts'),
    logLevel: 'silent',
    build: { write: false, minify: false },
  })) as Rollup.RolldownOutput | Rollup.RolldownOutput[];
  return (Array.isArray(out) ? out : [out]).flatMap((o) => o.output).filter((c): c is Rollup.OutputChunk => c.type === 'chunk');
}

/** The chunks loaded with `roots`: each with the chunks it imports statically. */
function loadedWith(roots: Rollup.OutputChunk[], byName: Map<string, Rollup.OutputChunk>): Set<Rollup.OutputChunk> {
  const seen = new Set<Rollup.OutputChunk>();
  const stack = [...roots];
  while (stack.length) {
    const c = stack.pop()!;
    if (seen.has(c)) continue;
    seen.add(c);
    for (const f of c.imports) stack.push(byName.get(f)!);
  }
  return seen;
}

describe('the start page', () => {
  it('loads the code of its own route only', { timeout: 180_000 }, async () => {
    const chunks = await bundle();
    const byName = new Map(chunks.map((c) => [c.fileName, c]));
    const routeChunk = (r: RegExp) => {
      const found = chunks.find((c) => c.moduleIds.some((id) => r.test(id)));
      expect(found, String(r)).toBeDefined();
      return found!;
    };
    const start = loadedWith([...chunks.filter((c) => c.isEntry), ...START_ROUTE.map(routeChunk)], byName);
    const modules = [...start].flatMap((c) => c.moduleIds);

    // Every other lazily loaded module (each screen, each screen's dialogs, the palette) stays out.
    const lazy = chunks.filter((c) => c.isDynamicEntry && c.facadeModuleId).map((c) => c.facadeModuleId!);
    const others = lazy.filter((id) => !START_ROUTE.some((r) => r.test(id)));
    expect(others.length).toBeGreaterThan(20);
    expect(modules.filter((id) => others.includes(id))).toEqual([]);

    // The start page is these files: the entry with the bundler's runtime, the layout, the list, the catalogue.
    expect([...start].map((c) => c.name).sort()).toEqual(['TicketListPage', 'en', 'index', 'rolldown-runtime', 'workspace']);
    expect(modules.filter((id) => LATER.some((r) => r.test(id)))).toEqual([]);
    for (const r of LATER)
      expect(
        chunks.some((c) => c.moduleIds.some((id) => r.test(id))),
        String(r),
      ).toBe(true);

    // Nor the parts nothing at start shows: the overlay primitives, the message parser.
    expect(modules.filter((id) => /[\\/]node_modules[\\/](@radix-ui|radix-ui|@floating-ui|intl-messageformat|@formatjs)[\\/]/.test(id))).toEqual([]);
    expect(modules.filter((id) => /[\\/]kit[\\/](parts|dialogParts|menuParts|switchParts)\.tsx$/.test(id))).toEqual([]);
  });
});
