// The window's availability, shared by the layout, the account menus and sign-out.
import { useStore } from 'zustand';
import { registerSignOutStep } from '..';
import { createAvailability, type AvailabilityState } from './availability';

const availability = createAvailability();

// Signing out checks the agent out first, with the bearer chosen before the tokens go.
registerSignOutStep('availability', (context) => availability.signalSignOutAvailability(context.bearer));

/** The window's state store (observable outside React too). */
export const availabilityState = availability.store;

/** Loads the agent's state for an organization; the workspace layout calls it for every nickname it shows. */
export const loadAvailability = (nick: string): Promise<void> => availability.loadAvailability(nick);

/** Checks the agent in or out; answers whether the server accepted it. */
export const setAvailability = (available: boolean, reason = 'manual'): Promise<boolean> => availability.setAvailability(available, reason);

/** Watches for activity and idleness while the workspace is shown; returns the function that stops it. */
export const startIdleWatch = (): (() => void) => availability.startIdleWatch();

/** Checks the agent out at sign-out, without waiting for the answer. */
export const signalSignOutAvailability = (bearer?: string): void => availability.signalSignOutAvailability(bearer);

export function useAvailability<T>(select: (state: AvailabilityState) => T): T {
  return useStore(availability.store, select);
}

/** What the avatar dot shows, or null when the feature is hidden. */
export function useAvailabilityDot(): 'available' | 'away' | null {
  return useAvailability((s) => (s.loaded && !s.unsupported ? (s.available ? 'available' : 'away') : null));
}
