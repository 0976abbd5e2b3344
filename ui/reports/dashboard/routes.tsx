import type { RouteObject } from 'react-router';

/** The dashboard, relative to "/{nick}"; loaded on first visit. */
export const dashboardRoutes: RouteObject[] = [{ path: 'dashboard', lazy: async () => ({ Component: (await import('./DashboardPage')).Component }) }];
