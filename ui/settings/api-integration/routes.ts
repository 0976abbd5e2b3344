import type { RouteObject } from 'react-router';

/** The API Integration page, relative to "/{nick}/settings". */
export const apiIntegrationRoute: RouteObject = { path: 'api-integration', lazy: () => import('./ApiIntegrationPage') };
