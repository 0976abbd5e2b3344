// How availability plugs into the workspace layout and the account menus.
import { createElement } from 'react';
import type { AvailabilitySlot, WorkspacePlugin } from '../../shell/extensions';
import { lazyModule } from '../../kit/lazyModule';
import { loadAvailability, startIdleWatch, useAvailabilityDot } from './state';

export const availabilityPlugin: WorkspacePlugin = {
  name: 'availability',
  mount: () => startIdleWatch(),
  enter(nick) {
    void loadAvailability(nick);
  },
};

// The row shows only in an open account menu, which loads it first (`preload`).
const row = lazyModule(() => import('./CheckInRow'), 'the check-in row');

function CheckInRow() {
  const loaded = row.use(true);
  return loaded ? createElement(loaded.CheckInMenuItem) : null;
}

export const availabilitySlot: AvailabilitySlot = {
  // Both account menus are menus: the row is their checkbox item.
  CheckInRow,
  preload: row.load,
  useDot: useAvailabilityDot,
};
