import type { RouteObject } from 'react-router';
import type { EntityType } from './customField';

const manager = (entity: EntityType) => async () => {
  const { CustomFieldManager } = await import('./CustomFieldManager');
  return { Component: () => <CustomFieldManager entity={entity} /> };
};

/** The custom-field manager of each settings section, relative to "/{nick}/settings/{section}". */
export const customFieldRoutes: Record<EntityType, RouteObject> = {
  contact: { path: 'custom-fields', lazy: manager('contact') },
  organization: { path: 'custom-fields', lazy: manager('organization') },
  ticket: { path: 'custom-fields', lazy: manager('ticket') },
};
