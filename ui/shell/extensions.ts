import type { ComponentType } from 'react';

/**
 * The long-lived services and widgets that other features plug into the two layouts.
 *
 * A feature adds itself by importing its module into `plugins/root.ts` or `plugins/workspace.ts`
 * and listing it there. The root list is part of the first page; the workspace list loads with the
 * workspace layout's own chunk. A layout calls every listed module, in list order.
 */

export type Stop = () => void;

export interface RootPlugin {
  name: string;
  /** Runs once when the root layout mounts (for example the deep-link listener); returns its stop function. */
  start?: () => Stop | void;
  /** Rendered above every screen (for example the update banner). */
  Banner?: ComponentType;
}

export interface WorkspacePlugin {
  name: string;
  /** Runs once when the workspace layout mounts; its stop function runs when the layout unmounts. */
  mount?: () => Stop | void;
  /**
   * Runs for every nickname the workspace shows, the first one included; its stop function runs when
   * the nickname changes or the layout unmounts (for example closing the hub connection).
   */
  enter?: (nick: string) => Stop | void;
  /** The document became visible again. */
  visible?: (nick: string) => void;
  /** The browser came back online. */
  online?: (nick: string) => void;
  /** Mounted once in the workspace layout, outside the page flow (toast stack and the like). */
  Overlay?: ComponentType;
}

/** The notification centre's pieces used by the header and the narrow layout. */
export interface NotificationSlot {
  /** The wide header's bell with its popover. */
  Bell: ComponentType;
  /** The list panel shown in the narrow layout's sheet; `onClose` closes the sheet. */
  List: ComponentType<{ onClose: () => void }>;
  /** Loads the list for a nickname (the sheet calls it when opened). */
  load: (nick: string) => void;
  /** The unread count, reactive. */
  useUnreadCount: () => number;
}

/** Agent availability pieces shown in the account menus. */
export interface AvailabilitySlot {
  /** The check-in row; renders nothing unless the state is loaded and supported. */
  CheckInRow: ComponentType;
  /** Loads what the row needs before a menu shows it, where that code comes on first use. */
  preload?: () => Promise<unknown>;
  /** The avatar dot's state, or null when there is nothing to show. Reactive. */
  useDot: () => 'available' | 'away' | null;
}

export interface WorkspaceSlots {
  notifications?: NotificationSlot;
  availability?: AvailabilitySlot;
}
