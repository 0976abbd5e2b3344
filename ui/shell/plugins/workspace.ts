import type { WorkspacePlugin, WorkspaceSlots } from '../extensions';
import { notificationsPlugin, notificationSlot } from '../notifications/plugin';
import { availabilityPlugin, availabilitySlot } from '../../session/availability/plugin';
import { ticketHubPlugin } from '../../tickets/hub/plugin';
import { pushPlugin } from '../../session/push/plugin';

/**
 * Services the workspace layout runs: once per mount, per nickname, and on visibility and online
 * changes. This file loads with the workspace layout's chunk, never with the first page.
 */
export const workspacePlugins: WorkspacePlugin[] = [
  // Permission request, chime unlock, the list per nickname, reload on return, toast stack.
  notificationsPlugin,
  // The idle watch while mounted, the agent's state per nickname.
  availabilityPlugin,
  // The live ticket socket per nickname, woken on return and reconnection.
  ticketHubPlugin,
  // This device's push registration per nickname, and notification taps on phones.
  pushPlugin,
];

/** The notification centre and availability widgets; an empty slot renders nothing. */
export const workspaceSlots: WorkspaceSlots = {
  notifications: notificationSlot,
  availability: availabilitySlot,
};
