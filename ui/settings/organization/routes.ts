import type { RouteObject } from 'react-router';

/** The organization settings' Profile tab, relative to "/{nick}/settings/organization". */
export const organizationProfileRoute: RouteObject = { path: 'profile', lazy: () => import('./OrganizationProfilePage') };
