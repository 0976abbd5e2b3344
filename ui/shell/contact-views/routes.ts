import type { RouteObject } from 'react-router';

/**
 * The views of a contact and of a customer organization, relative to "/{nick}". They show the
 * record's tickets, so they are put together here rather than in either feature: customers and
 * tickets each build on the other's records, and neither imports the other's screens.
 */
export const contactViewRoutes: RouteObject[] = [
  { path: 'contacts/view', lazy: () => import('./ContactViewPage') },
  { path: 'organizations/view', lazy: () => import('./OrganizationViewPage') },
];
