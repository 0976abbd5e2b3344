import type { RouteObject } from 'react-router';

/** The ticket report, relative to "/{nick}"; loaded on first visit. */
export const ticketReportRoutes: RouteObject[] = [
  { path: 'reports/ticket', lazy: async () => ({ Component: (await import('./TicketReportPage')).Component }) },
];
