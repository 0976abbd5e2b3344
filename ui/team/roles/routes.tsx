import type { ComponentType } from 'react';
import type { RouteObject } from 'react-router';

// Each screen loads on first visit; only `Component` is taken from its module.
const screen = (load: () => Promise<{ Component: ComponentType }>) => async () => ({ Component: (await load()).Component });

/** Role screens, relative to "/{nick}". */
export const roleRoutes: RouteObject[] = [
  { path: 'roles', lazy: screen(() => import('./RolesListPage')) },
  { path: 'roles/new', lazy: screen(() => import('./RoleCreatePage')) },
  { path: 'roles/:id', lazy: screen(() => import('./RoleEditPage')) },
];
