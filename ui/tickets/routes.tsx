import type { ComponentType } from 'react';
import type { RouteObject } from 'react-router';

// Each screen loads on first visit; only `Component` is taken from its module.
const screen = (load: () => Promise<{ Component: ComponentType }>) => async () => ({ Component: (await load()).Component });

/** Ticket status screens, relative to "/{nick}". */
export const ticketStatusRoutes: RouteObject[] = [
  { path: 'ticket-status', lazy: screen(() => import('./statuses/StatusListPage')) },
  { path: 'ticket-status/new', lazy: screen(() => import('./statuses/NewStatusPage')) },
  { path: 'ticket-status/:id', lazy: screen(() => import('./statuses/EditStatusPage')) },
];

/** The ticket screens (the list, the workspace, a new ticket, a ticket and its conversation), relative to "/{nick}". */
export const ticketRoutes: RouteObject[] = [
  { path: 'tickets', lazy: screen(() => import('./list/TicketListPage')) },
  { path: 'tickets-v2', lazy: screen(() => import('./v2/TicketsV2Page')) },
  { path: 'tickets/create', lazy: screen(() => import('./create/CreateTicketPage')) },
  { path: 'tickets/:ticketId/chat', lazy: screen(() => import('./chat/ConversationPage')) },
  { path: 'tickets/:id', lazy: screen(() => import('./detail/TicketDetailPage')) },
];

/** The SLA policies screen, relative to "/{nick}". */
export const slaPolicyRoutes: RouteObject[] = [{ path: 'sla-policies', lazy: screen(() => import('./sla/SlaPoliciesPage')) }];
