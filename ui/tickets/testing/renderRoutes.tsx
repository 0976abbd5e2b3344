// Renders screens under a memory router for unit tests, beside the
// confirmation dialog that their delete and leave questions open.
import { render } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { ConfirmDialog } from '../../shell/confirm';

/** Renders `routes` at `path`; answers the router, to read or move its address. */
export function renderRoutes(routes: RouteObject[], path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(
    <>
      <RouterProvider router={router} />
      <ConfirmDialog />
    </>,
  );
  return router;
}
