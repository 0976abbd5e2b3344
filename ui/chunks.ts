import type { Plugin } from 'vite';

type ModuleInfo = { importedIds: readonly string[]; dynamicallyImportedIds: readonly string[]; isEntry: boolean } | null;

/** The modules `root` imports statically, directly or through others (with `root`). */
function staticClosure(root: string, info: (id: string) => ModuleInfo): Set<string> {
  const seen = new Set<string>();
  const stack = [root];
  while (stack.length) {
    const id = stack.pop()!;
    if (seen.has(id)) continue;
    seen.add(id);
    for (const next of info(id)?.importedIds ?? []) stack.push(next);
  }
  return seen;
}

/**
 * The chunks of the first workspace page. Left to itself the split makes dozens of small shared
 * chunks of what the workspace layout needs, and each file compresses on its own. Instead:
 * - the entry keeps what it imports, plus the small modules the layout shares with the screens
 *   outside the workspace (sign-in, sign-up), which load one of them either way;
 * - one `workspace` chunk holds the rest of what the layout needs: every workspace screen opens
 *   inside the layout, so these modules always load together; and with them the services and
 *   small modules the start screen (the ticket list) shares with other screens, which a session
 *   loads at its start anyway.
 * Screens, with what only they use, keep their own chunks and load only with their route.
 */
export function startChunks(layout: RegExp, startScreen: RegExp, outside: RegExp[]) {
  const entry = new Set<string>();
  const workspace = new Set<string>();
  const plugin: Plugin = {
    name: 'tavrix-start-chunks',
    apply: 'build',
    buildEnd() {
      entry.clear();
      workspace.clear();
      const ids = [...this.getModuleIds()];
      const info = (id: string) => this.getModuleInfo(id) as ModuleInfo;
      const layoutId = ids.find((id) => layout.test(id));
      if (!layoutId) return;
      for (const id of ids.filter((i) => info(i)?.isEntry)) for (const m of staticClosure(id, info)) entry.add(m);
      const elsewhere = new Set(ids.filter((id) => outside.some((r) => r.test(id))).flatMap((id) => [...staticClosure(id, info)]));
      // What the start screen shares with any other lazily loaded module joins the layout's.
      const startId = ids.find((id) => startScreen.test(id));
      const needed = staticClosure(layoutId, info);
      if (startId) {
        const lazyRoots = new Set(ids.flatMap((id) => info(id)?.dynamicallyImportedIds ?? []));
        lazyRoots.delete(startId);
        lazyRoots.delete(layoutId);
        const usedElsewhere = new Set([...lazyRoots].flatMap((id) => [...staticClosure(id, info)]));
        for (const id of staticClosure(startId, info)) if (id !== startId && usedElsewhere.has(id)) needed.add(id);
      }
      for (const id of needed) {
        if (entry.has(id)) continue;
        if (elsewhere.has(id)) {
          if (id !== layoutId) entry.add(id);
        } else workspace.add(id);
      }
    },
  };
  const groups = [
    { name: 'index', test: (id: string) => entry.has(id), priority: 2, includeDependenciesRecursively: false },
    { name: 'workspace', test: (id: string) => workspace.has(id), priority: 1, includeDependenciesRecursively: false },
  ];
  return { plugin, groups };
}
