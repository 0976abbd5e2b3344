import { memo, useCallback, useEffect, useRef, useState } from 'react';
import { Outlet, useLoaderData, useLocation, useNavigate, useParams, type LoaderFunctionArgs, type ShouldRevalidateFunctionArgs } from 'react-router';
import { waitForCatalogue } from '../i18n';
import { ConfirmDialog } from '../confirm';
import type { Stop } from '../extensions';
import { workspacePlugins } from '../plugins/workspace';
import { bindCommand } from '../actions/registry';
import { startShortcuts } from '../actions/shortcuts';
import { lazyModule } from '../../kit/lazyModule';
import { Sidebar } from './Sidebar';
import { Header } from './Header';
import { BottomBar } from './BottomBar';
import { WorkspaceNavigate } from './workspaceNavigate';
import { enterWorkspace, type WorkspaceEntry } from './entry';
import { OrganizationNotFound } from './OrganizationNotFound';

async function catalogue(): Promise<void> {
  try {
    await waitForCatalogue();
  } catch (error) {
    // Lookups still answer with their keys; a missing catalogue must not block the workspace.
    console.warn('Message catalogue unavailable:', error);
  }
}

/**
 * The workspace renders once the current language's catalogue is in and the address's
 * organization is the current one; without a session it goes to sign-in.
 */
export async function loader({ params, request }: LoaderFunctionArgs): Promise<WorkspaceEntry> {
  const [entry] = await Promise.all([enterWorkspace(params.organization_nickname ?? '', new URL(request.url), request.signal), catalogue()]);
  return entry;
}

/**
 * The loader only waits for the catalogue: a change of the query alone (a list's page or filter)
 * need not run it again, which would render the whole workspace twice per change.
 */
export function shouldRevalidate({ currentUrl, nextUrl, formMethod, defaultShouldRevalidate }: ShouldRevalidateFunctionArgs): boolean {
  if (!formMethod && currentUrl.pathname === nextUrl.pathname && currentUrl.search !== nextUrl.search) return false;
  return defaultShouldRevalidate;
}

function safely<T>(name: string, run: () => T): T | undefined {
  try {
    return run();
  } catch (error) {
    console.error(`Workspace service ${name} failed:`, error);
    return undefined;
  }
}

function runAll(stops: Array<Stop | void | undefined>): void {
  for (const stop of stops) if (stop) safely('stop', stop);
}

/** True for ⌘K on macOS and Ctrl+K elsewhere (either is accepted everywhere). */
export function isPaletteShortcut(event: KeyboardEvent): boolean {
  return (event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'k';
}

/** Mount-time services: page lock, ⌘K and the other keys, visibility and online listeners, and the plugins' own. */
function useWorkspaceServices(nick: string, togglePalette: () => void, showShortcuts: () => void): void {
  const nickRef = useRef(nick);
  useEffect(() => {
    nickRef.current = nick;
  }, [nick]);
  const toggleRef = useRef(togglePalette);
  useEffect(() => {
    toggleRef.current = togglePalette;
  }, [togglePalette]);
  const shortcutsRef = useRef(showShortcuts);
  useEffect(() => {
    shortcutsRef.current = showShortcuts;
  }, [showShortcuts]);

  useEffect(() => {
    document.documentElement.classList.add('workspace-locked');
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteShortcut(event)) return;
      event.preventDefault();
      toggleRef.current();
    };
    const onVisibility = () => {
      if (document.visibilityState !== 'visible') return;
      for (const plugin of workspacePlugins) if (plugin.visible) safely(plugin.name, () => plugin.visible!(nickRef.current));
    };
    const onOnline = () => {
      for (const plugin of workspacePlugins) if (plugin.online) safely(plugin.name, () => plugin.online!(nickRef.current));
    };
    window.addEventListener('keydown', onKey);
    // ⌘K keeps its own listener above (it toggles, also from inside the palette); the registry lists it.
    const unbind = bindCommand('app.shortcuts', () => shortcutsRef.current());
    const stopShortcuts = startShortcuts();
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('online', onOnline);
    const stops = workspacePlugins.map((plugin) => (plugin.mount ? safely(plugin.name, plugin.mount) : undefined));
    return () => {
      document.documentElement.classList.remove('workspace-locked');
      window.removeEventListener('keydown', onKey);
      stopShortcuts();
      unbind();
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('online', onOnline);
      runAll(stops);
    };
  }, []);

  // Per nickname: hub, push registration, notification list, availability.
  useEffect(() => {
    if (!nick) return;
    const stops = workspacePlugins.map((plugin) => (plugin.enter ? safely(plugin.name, () => plugin.enter!(nick)) : undefined));
    return () => runAll(stops);
  }, [nick]);
}

// The palette is not on screen until it is opened (the header's button or ⌘K); its code comes then.
const palette = lazyModule(() => import('../search/SearchPalette'), 'the search palette');

function LazySearchPalette({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const loaded = palette.use(open);
  return loaded ? <loaded.SearchPalette open={open} onOpenChange={onOpenChange} /> : null;
}

// Likewise the list of keyboard shortcuts (the "?" key or the palette).
const shortcuts = lazyModule(() => import('../actions/ShortcutsDialog'), 'the keyboard shortcuts');

function LazyShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const loaded = shortcuts.use(open);
  return loaded ? <loaded.ShortcutsDialog open={open} onOpenChange={onOpenChange} /> : null;
}

// The surroundings take the path as a prop and render again only when it (or their own state)
// changes, not on every change of the query.
const MemoSidebar = memo(Sidebar);
const MemoHeader = memo(Header);
const MemoBottomBar = memo(BottomBar);
const MemoSearchPalette = memo(LazySearchPalette);
const MemoConfirmDialog = memo(ConfirmDialog);
const MemoShortcutsDialog = memo(LazyShortcutsDialog);
const overlays = workspacePlugins.flatMap(({ name, Overlay }) => (Overlay ? [{ name, Overlay: memo(Overlay) }] : []));

/** Every route of an organization renders inside this layout. */
export function WorkspaceLayout() {
  const entry = useLoaderData<WorkspaceEntry | undefined>();
  const nick = useParams().organization_nickname ?? '';
  if (entry && !entry.found) return <OrganizationNotFound nick={nick} />;
  return <Workspace nick={nick} />;
}

function Workspace({ nick }: { nick: string }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [paletteOpen, setPaletteOpen] = useState(false);
  const openPalette = useCallback(() => setPaletteOpen(true), []);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  useWorkspaceServices(
    nick,
    () => setPaletteOpen((open) => !open),
    () => setShortcutsOpen(true),
  );
  return (
    <WorkspaceNavigate.Provider value={navigate}>
      <div className="flex h-full min-h-0 flex-1 bg-canvas">
        <a
          href="#content"
          className="sr-only focus:not-sr-only focus:fixed focus:left-2 focus:top-2 focus:z-50 focus:rounded focus:bg-white focus:px-3 focus:py-2 focus:text-sm focus:font-medium focus:text-violet-800 focus:shadow dark:focus:bg-slate-900 dark:focus:text-violet-200"
          onClick={(e) => {
            // The router owns the address: move the focus, leave the URL alone.
            e.preventDefault();
            document.getElementById('content')?.focus();
          }}
        >
          Skip to main content
        </a>
        <MemoSidebar nick={nick} pathname={pathname} />
        <div className="flex min-w-0 flex-1 flex-col">
          <MemoHeader nick={nick} pathname={pathname} onSearch={openPalette} />
          <main id="content" tabIndex={-1} className="min-h-0 flex-1 overflow-y-auto p-4 outline-none md:p-6">
            <Outlet />
          </main>
          <MemoBottomBar nick={nick} pathname={pathname} />
        </div>
      </div>
      <MemoSearchPalette open={paletteOpen} onOpenChange={setPaletteOpen} />
      <MemoShortcutsDialog open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
      <MemoConfirmDialog />
      {overlays.map(({ name, Overlay }) => (
        <Overlay key={name} />
      ))}
    </WorkspaceNavigate.Provider>
  );
}

export { WorkspaceLayout as Component };
