// The notification centre: the list behind the bell, toasts, system notifications and the chime.
export type { NotificationEntry, NotificationKind, ServerNotificationRecord, Toast, ToastKind } from './types';
export { announce, useNotificationCentre, useUnreadCount, type NotificationCentreState } from './store';
export { notificationsApi } from './api';
export {
  addLocalNotification,
  clearNotifications,
  dismissToast,
  loadNotifications,
  markAllNotificationsRead,
  markNotificationRead,
  pushToast,
  scheduleNotificationsReload,
  showToast,
} from './centre';
export { playChime, startChimeOnGesture, unlockAudio } from './chime';
export { requestNotificationPermission, showSystemNotification, type SystemNotificationOptions } from './system';
export { ALERT_EVENT_TYPES, describeHubAlert, raiseHubAlert, type AlertContext, type HubAlert, type HubMessage } from './alerts';
export { NotificationBell, MobileNotificationBell, NotificationSheet } from './Bell';
export { NotificationList, SheetNotificationList } from './NotificationList';
export { ToastStack } from './ToastStack';
export { notificationsPlugin, notificationSlot } from './plugin';
