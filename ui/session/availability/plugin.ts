// How availability plugs into the workspace layout and the account menus.
import type { AvailabilitySlot, WorkspacePlugin } from '../../shell/extensions';
import { CheckInMenuItem } from './CheckInRow';
import { loadAvailability, startIdleWatch, useAvailabilityDot } from './state';

export const availabilityPlugin: WorkspacePlugin = {
  name: 'availability',
  mount: () => startIdleWatch(),
  enter(nick) {
    void loadAvailability(nick);
  },
};

export const availabilitySlot: AvailabilitySlot = {
  // Both account menus are menus: the row is their checkbox item.
  CheckInRow: CheckInMenuItem,
  useDot: useAvailabilityDot,
};
