import type { RouteObject } from 'react-router';

/** Customer organization screens, relative to "/{nick}". */
export const organizationRoutes: RouteObject[] = [
  { path: 'organizations', lazy: () => import('./OrganizationsPage') },
  { path: 'organizations/new', lazy: () => import('./OrganizationFormPages').then((m) => ({ Component: m.OrganizationCreateScreen })) },
  { path: 'organizations/:id', lazy: () => import('./OrganizationFormPages').then((m) => ({ Component: m.OrganizationEditScreen })) },
];
