import type { RouteObject } from 'react-router';

/** The Agents screen, relative to "/{nick}". */
export const agentRoutes: RouteObject[] = [{ path: 'agents', lazy: async () => ({ Component: (await import('./AgentsPage')).Component }) }];
