import type { RouteObject } from 'react-router';

/** The participants report, relative to "/{nick}"; loaded on first visit. */
export const participantReportRoutes: RouteObject[] = [
  { path: 'reports/participants', lazy: async () => ({ Component: (await import('./ParticipantReportPage')).Component }) },
];
