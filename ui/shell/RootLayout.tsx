import { useEffect } from 'react';
import { Outlet, useLocation } from 'react-router';
import { documentTitle } from './titles';
import { useThemeHandling } from './theme';
import { rootPlugins } from './plugins/root';

function useDocumentTitle(): void {
  const { pathname } = useLocation();
  useEffect(() => {
    document.title = documentTitle(pathname);
  }, [pathname]);
}

/** Wraps every route: theme, title, the root services and the banners above every screen. */
export function RootLayout() {
  useThemeHandling();
  useDocumentTitle();
  useEffect(() => {
    const stops = rootPlugins.map((plugin) => {
      try {
        return plugin.start?.();
      } catch (error) {
        console.error(`Could not start ${plugin.name}:`, error);
        return undefined;
      }
    });
    return () => stops.forEach((stop) => stop?.());
  }, []);
  return (
    <div className="flex min-h-screen flex-col">
      {rootPlugins.map(({ name, Banner }) => (Banner ? <Banner key={name} /> : null))}
      <Outlet />
    </div>
  );
}

/** Shown while the first route's data loads. */
export function StartingUp() {
  return <div className="min-h-screen" aria-busy="true" />;
}
