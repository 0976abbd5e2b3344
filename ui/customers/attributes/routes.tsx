import type { RouteObject } from 'react-router';

/** The Attributes screen, relative to "/{nick}/settings". */
export const attributeRoutes: RouteObject[] = [{ path: 'attribute', lazy: async () => ({ Component: (await import('./AttributesPage')).Component }) }];
