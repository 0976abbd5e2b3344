/** How an entry is drawn: its dot colour in the list. */
export type NotificationKind = 'info' | 'warning' | 'error';

/** How a toast is coloured. */
export type ToastKind = 'info' | 'success' | 'warning' | 'error';

/** One line of the notification list, as the client keeps it. */
export interface NotificationEntry {
  id: string;
  title: string;
  body: string;
  type: NotificationKind;
  /** The server's event type ("SLA_BREACH", "NEW_MESSAGE", …); empty for local entries without one. */
  eventType: string;
  ticketId?: string;
  /** Milliseconds since the epoch. */
  createdAt: number;
  read: boolean;
  /** Created here from a live event; the server does not know it. */
  local: boolean;
}

export interface Toast {
  id: string;
  title: string;
  body: string;
  type: ToastKind;
  ticketId?: string;
}

/** A notification as the tenant server sends it in the list answer. */
export interface ServerNotificationRecord {
  id: string | number;
  title?: string | null;
  body?: string | null;
  type?: string | null;
  ticket_id?: string | number | null;
  created_at?: string | null;
  read_at?: string | null;
}
