import { useSyncExternalStore } from 'react';
import { hubConnected } from './hub';

/** Whether the hub's socket is open, for screens that poll less while it is. */
export function useHubConnected(): boolean {
  return useSyncExternalStore(hubConnected.subscribe, hubConnected.get, () => false);
}
