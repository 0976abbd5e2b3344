import type { RouteObject } from 'react-router';

/** The Knowledge Base screen, relative to "/{nick}". */
export const knowledgeBaseRoutes: RouteObject[] = [{ path: 'knowledge-base', lazy: () => import('./KnowledgeBasePage') }];
