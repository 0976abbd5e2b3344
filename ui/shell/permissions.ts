/** A permission as the tenant server grants it. */
export interface Gate {
  resource: string;
  action: string;
}

/**
 * The gate of each protected page (resource, action): the one place a page's gate is written.
 * Screens and layouts name their entry (`<PermissionGate page="contacts">`).
 */
export const pageGates = {
  agents: { resource: 'agent', action: 'read' },
  contacts: { resource: 'contact', action: 'read' },
  organizations: { resource: 'contact', action: 'read' },
  roles: { resource: 'role', action: 'read' },
  ticketStatuses: { resource: 'ticket_status', action: 'read' },
  insights: { resource: 'insights', action: 'read' },
  knowledgeBase: { resource: 'knowledge_base', action: 'read' },
  reports: { resource: 'report', action: 'read' },
  settings: { resource: 'organization', action: 'read' },
  /** Changing how tickets work (ticket settings, saved replies). */
  ticketSettings: { resource: 'organization', action: 'update' },
} as const satisfies Record<string, Gate>;

export type GatedPage = keyof typeof pageGates;
