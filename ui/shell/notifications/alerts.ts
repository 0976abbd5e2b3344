// What each live ticket event tells the user: a toast with a list entry (or
// only the entry), and a system notification. One table, so the hub only
// hands its messages over.
import { addLocalNotification, pushToast, scheduleNotificationsReload } from './centre';
import { showSystemNotification } from './system';
import type { NotificationKind } from './types';
import { readTrimmed } from '../../session';

/** A message of the ticket hub, as dispatched to the window. */
export interface HubMessage {
  type: string;
  data?: Record<string, unknown> | null;
  is_own_message?: boolean;
}

/** What the hub noted when the message arrived. */
export interface AlertContext {
  /** The current user's id; empty when it cannot be read. */
  ownId: string;
  /** The current path, to tell whether the user is on the event's ticket. */
  path: string;
  /** Whether the document was visible. */
  visible: boolean;
}

export interface HubAlert {
  eventType: string;
  title: string;
  body: string;
  kind: NotificationKind;
  ticketId?: string;
  /** A toast with the entry; false: the entry only. */
  toast: boolean;
  /** "forced": shown even while the window is visible; "hidden": only while it is hidden. */
  system: 'forced' | 'hidden';
  tag?: string;
}

/** The event types that raise alerts; each also reloads the server's list. */
export const ALERT_EVENT_TYPES = [
  'NEW_TICKET',
  'TICKET_STATUS',
  'TICKET_ASSIGNED',
  'SLA_BREACH',
  'SLA_NEARING',
  'NEW_MESSAGE',
  'CUSTOMER_ENQUIRY',
  'PARTICIPANT_ADDED',
] as const;

const PREVIEW_LENGTH = 80;

const joined = (...parts: string[]): string => parts.filter((p) => p !== '').join(' · ');
const by = (name: string): string => (name ? `by ${name}` : '');
const ticketIdOf = (value: unknown): string | undefined => readTrimmed(value) || undefined;

/** True when `path` is the page of ticket `ticketId` (or one of its sub-pages). */
export function isOnTicketPage(path: string, ticketId: string | undefined): boolean {
  if (!ticketId) return false;
  const segments = path.split('/');
  for (let i = 0; i + 1 < segments.length; i += 1) {
    if (segments[i] !== 'tickets') continue;
    let segment = segments[i + 1];
    try {
      segment = decodeURIComponent(segment);
    } catch {
      // keep it as written
    }
    if (segment === ticketId) return true;
  }
  return false;
}

/** Whether an id in the event names someone else: present and not the own id. */
const someoneElse = (id: string, ownId: string): boolean => id !== '' && id !== ownId;

/** The alert an event raises, or null when it raises none. */
export function describeHubAlert(message: HubMessage, context: AlertContext, now: number = Date.now()): HubAlert | null {
  const d = message.data && typeof message.data === 'object' ? message.data : {};
  const number = readTrimmed(d.ticket_number);
  const numberOrTicket = number || 'Ticket';
  const base = { eventType: message.type, kind: 'info' as NotificationKind, toast: true };

  switch (message.type) {
    case 'NEW_TICKET': {
      const who = readTrimmed(d.contact_name) || readTrimmed(d.customer_name) || readTrimmed(d.created_by_name);
      const title = readTrimmed(d.title);
      return {
        ...base,
        title: `New ticket ${number}`.trim(),
        body: who ? `${title} · from ${who}` : title,
        ticketId: ticketIdOf(d.id),
        system: 'hidden',
      };
    }
    case 'TICKET_STATUS': {
      const named = readTrimmed(d.ticket_status_name);
      const status = named || 'updated';
      const changer = readTrimmed(d.changed_by_name);
      const previous = readTrimmed(d.previous_status_name);
      let change = '';
      if (changer && previous) change = `${changer} moved it from ${previous} to ${status}`;
      else if (changer) change = `${changer} set it to ${status}`;
      else if (named) change = `Now ${status}`;
      return {
        ...base,
        title: `${numberOrTicket} → ${status}`,
        body: joined(readTrimmed(d.title), change),
        ticketId: ticketIdOf(d.id),
        system: 'forced',
      };
    }
    case 'TICKET_ASSIGNED': {
      if (someoneElse(readTrimmed(d.assigned_agent_user_id), context.ownId)) return null;
      return {
        ...base,
        title: `${numberOrTicket} assigned to you`,
        body: joined(readTrimmed(d.ticket_title), by(readTrimmed(d.assigned_by_name))),
        ticketId: ticketIdOf(d.ticket_id) ?? ticketIdOf(d.id),
        system: 'forced',
      };
    }
    case 'SLA_BREACH': {
      const minutes = readTrimmed(d.minutes_left);
      const clock = [readTrimmed(d.breach_type), 'SLA exceeded'].filter(Boolean).join(' ');
      return {
        ...base,
        kind: 'error',
        title: '⚠ SLA Breached',
        body: `${numberOrTicket}: ${clock}${minutes ? ` (${minutes})` : ''}`,
        ticketId: ticketIdOf(d.ticket_id),
        system: 'hidden',
      };
    }
    case 'SLA_NEARING': {
      const minutes = readTrimmed(d.minutes_left);
      const clock = [readTrimmed(d.breach_type), 'SLA due soon'].filter(Boolean).join(' ');
      return {
        ...base,
        kind: 'warning',
        title: '⏳ SLA due soon',
        body: `${numberOrTicket}: ${clock}${minutes ? ` — ${minutes}` : ''}`,
        ticketId: ticketIdOf(d.ticket_id),
        system: 'forced',
      };
    }
    case 'NEW_MESSAGE': {
      if (message.is_own_message === true || d.is_own_message === true) return null;
      const ticketId = ticketIdOf(d.ticket_id);
      const sender = readTrimmed(d.sender_name) || 'New message';
      const source = readTrimmed(d.preview) || readTrimmed(d.content);
      // By code points, so a cut never splits an emoji.
      const preview = source ? Array.from(source).slice(0, PREVIEW_LENGTH).join('') : 'Sent an attachment';
      const ticketTitle = readTrimmed(d.ticket_title);
      return {
        ...base,
        title: number ? `${number} · ${sender}` : `💬 ${sender}`,
        body: ticketTitle ? `${ticketTitle}: ${preview}` : preview,
        ticketId,
        toast: !isOnTicketPage(context.path, ticketId),
        system: 'forced',
        tag: `chat-${ticketId ?? ''}-${now}`,
      };
    }
    case 'CUSTOMER_ENQUIRY': {
      const who = readTrimmed(d.contact_name) || 'The customer';
      return {
        ...base,
        title: `${numberOrTicket} · customer enquiry`,
        body: joined(readTrimmed(d.ticket_title), `${who} asked for an update on WhatsApp`),
        ticketId: ticketIdOf(d.ticket_id),
        system: 'forced',
      };
    }
    case 'PARTICIPANT_ADDED': {
      if (someoneElse(readTrimmed(d.participant_user_id), context.ownId)) return null;
      return {
        ...base,
        title: `${numberOrTicket} added you`,
        body: joined(readTrimmed(d.ticket_title), by(readTrimmed(d.added_by_name))),
        ticketId: ticketIdOf(d.ticket_id),
        system: 'forced',
      };
    }
    default:
      return null;
  }
}

function currentContext(partial: Partial<AlertContext>): AlertContext {
  return {
    ownId: partial.ownId ?? '',
    path: partial.path ?? (typeof window === 'undefined' ? '' : window.location.pathname),
    visible: partial.visible ?? (typeof document !== 'undefined' && document.visibilityState === 'visible'),
  };
}

/**
 * Raises the alert of a hub message and, for the alerting event types, schedules
 * a reload of the server's list (also when the alert was skipped). Answers
 * whether the type is one of those.
 */
export function raiseHubAlert(message: HubMessage, context: Partial<AlertContext> = {}): boolean {
  if (!message || typeof message.type !== 'string') return false;
  const ctx = currentContext(context);
  const alert = describeHubAlert(message, ctx);
  if (alert) {
    if (alert.toast) pushToast(alert.title, alert.body, alert.kind, alert.ticketId, alert.eventType);
    else addLocalNotification(alert.title, alert.body, alert.kind, alert.ticketId, alert.eventType);
    if (alert.system === 'forced') {
      void showSystemNotification(alert.title, alert.body, alert.ticketId, { force: true, tag: alert.tag });
    } else if (!ctx.visible) {
      void showSystemNotification(alert.title, alert.body, alert.ticketId, { tag: alert.tag });
    }
  }
  const alerting = (ALERT_EVENT_TYPES as readonly string[]).includes(message.type);
  if (alerting) scheduleNotificationsReload();
  return alerting;
}
