import type { ComponentType } from 'react';
import type { RouteObject } from 'react-router';

// Each screen loads on first visit; only `Component` is taken from its module.
const screen = (load: () => Promise<{ Component: ComponentType }>) => async () => ({ Component: (await load()).Component });

/** Contact screens, relative to "/{nick}". */
export const contactRoutes: RouteObject[] = [
  { path: 'contacts', lazy: screen(() => import('./ContactsPage')) },
  { path: 'contacts/new', lazy: screen(() => import('./form/ContactCreatePage')) },
  { path: 'contacts/:id', lazy: screen(() => import('./form/ContactEditPage')) },
];
