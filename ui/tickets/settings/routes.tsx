import type { RouteObject } from 'react-router';

/** The "Ticket Settings" section's own tabs, relative to "/{nick}/settings/ticket" (the custom-field tab comes with the manager). */
export const ticketSettingsRoutes: RouteObject[] = [
  { path: 'general', lazy: async () => ({ Component: (await import('./GeneralSettingsPage')).Component }) },
  { path: 'saved-replies', lazy: async () => ({ Component: (await import('../saved-replies/SavedRepliesPage')).Component }) },
];
