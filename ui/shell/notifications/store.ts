import { create } from 'zustand';
import type { NotificationEntry, Toast } from './types';

/** The centre's shared state: the list (newest first), its unread count, and the visible toasts. */
export interface NotificationCentreState {
  notifications: NotificationEntry[];
  unreadNotifications: number;
  toasts: Toast[];
  /** The latest status change for screen readers, spoken by the toast stack's polite region. */
  announcement: { id: number; text: string } | null;
}

export const useNotificationCentre = create<NotificationCentreState>(() => ({
  notifications: [],
  unreadNotifications: 0,
  toasts: [],
  announcement: null,
}));

// Long enough for a screen reader to pick the text up; then it leaves the page.
const ANNOUNCEMENT_MS = 7000;
let announced = 0;
let clearing: ReturnType<typeof setTimeout> | undefined;

/** Speaks a status change that shows only visually (sent, failed, arrived, refreshed) through the one polite region. */
export function announce(text: string): void {
  const id = ++announced;
  useNotificationCentre.setState({ announcement: { id, text } });
  clearTimeout(clearing);
  clearing = setTimeout(() => {
    if (useNotificationCentre.getState().announcement?.id === id) useNotificationCentre.setState({ announcement: null });
  }, ANNOUNCEMENT_MS);
}

/** The unread count, reactive (the bell and the narrow account menu). */
export function useUnreadCount(): number {
  return useNotificationCentre((s) => s.unreadNotifications);
}
