// How the notification centre plugs into the workspace layout.
import { createElement } from 'react';
import type { NotificationSlot, WorkspacePlugin } from '../extensions';
import { NotificationBell, notificationList, wantNotificationList } from './Bell';
import { loadNotifications, scheduleNotificationsReload } from './centre';
import { startChimeOnGesture } from './chime';
import { useUnreadCount } from './store';
import { requestNotificationPermission } from './system';
import { ToastStack } from './ToastStack';

/** Reload soon after the window comes back into view. */
export const VISIBLE_RELOAD_MS = 300;

export const notificationsPlugin: WorkspacePlugin = {
  name: 'notifications',
  mount() {
    void requestNotificationPermission();
    return startChimeOnGesture();
  },
  enter(nick) {
    void loadNotifications(nick);
  },
  visible() {
    scheduleNotificationsReload(VISIBLE_RELOAD_MS);
  },
  Overlay: ToastStack,
};

/** The narrow header's sheet renders this once open; `load` has started fetching its code by then. */
function SheetList({ onClose }: { onClose: () => void }) {
  const list = notificationList.use(true);
  return list ? createElement(list.SheetNotificationList, { onClose }) : null;
}

export const notificationSlot: NotificationSlot = {
  Bell: NotificationBell,
  List: SheetList,
  load: (nick) => {
    wantNotificationList();
    void loadNotifications(nick);
  },
  useUnreadCount,
};
