import type { RouteObject } from 'react-router';

/** The agent report, relative to "/{nick}"; loaded on first visit. */
export const agentReportRoutes: RouteObject[] = [{ path: 'reports/agents', lazy: async () => ({ Component: (await import('./AgentReportPage')).Component }) }];
