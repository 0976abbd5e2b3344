import type { RouteObject } from 'react-router';

/** The insights screen, relative to "/{nick}"; loaded on first visit. */
export const insightsRoutes: RouteObject[] = [{ path: 'insights', lazy: async () => ({ Component: (await import('./InsightsPage')).Component }) }];
