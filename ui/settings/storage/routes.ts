import type { RouteObject } from 'react-router';

/** The Storage screen, relative to "/{nick}". */
export const storageRoutes: RouteObject[] = [{ path: 'storage', lazy: () => import('./StoragePage') }];
