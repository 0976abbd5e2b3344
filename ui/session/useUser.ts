import { useStore } from 'zustand';
import { userStore } from './store';
import type { UserRecord } from './wire';

/** The shared user record, for components. */
export function useUser(): UserRecord | null {
  return useStore(userStore, (state) => state.user);
}
