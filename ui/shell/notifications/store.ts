import { create } from 'zustand';
import type { NotificationEntry, Toast } from './types';

/** The centre's shared state: the list (newest first), its unread count, and the visible toasts. */
export interface NotificationCentreState {
  notifications: NotificationEntry[];
  unreadNotifications: number;
  toasts: Toast[];
}

export const useNotificationCentre = create<NotificationCentreState>(() => ({
  notifications: [],
  unreadNotifications: 0,
  toasts: [],
}));

/** The unread count, reactive (the bell and the narrow account menu). */
export function useUnreadCount(): number {
  return useNotificationCentre((s) => s.unreadNotifications);
}
