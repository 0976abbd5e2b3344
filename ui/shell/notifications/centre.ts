// The notification centre: the server's list with its unread count, entries
// made here from live events until the next load replaces them, and toasts.
// Every server call is best-effort: the local change comes first and a failure
// leaves it as the user made it; the next successful load brings the list back
// in line with the server.
import { notificationsApi } from './api';
import { playChime } from './chime';
import { currentNickname } from './nickname';
import { useNotificationCentre } from './store';
import type { NotificationEntry, NotificationKind, ServerNotificationRecord, Toast, ToastKind } from './types';
import { coalescer } from '../coalesce';
import { readText } from '../../session';

export const LIST_LIMIT = 50;
export const RELOAD_DELAY_MS = 1500;
export const MAX_TOASTS = 4;
export const PUSHED_TOAST_MS = 5000;
export const TOAST_MS = 4000;

const set = useNotificationCentre.setState;
const get = useNotificationCentre.getState;

let fallbackId = 0;
function freshId(): string {
  try {
    return crypto.randomUUID();
  } catch {
    fallbackId += 1;
    return `local-${Date.now()}-${fallbackId}`;
  }
}

export function kindOfEventType(type: string): NotificationKind {
  if (type === 'SLA_BREACH') return 'error';
  if (type === 'SLA_NEARING') return 'warning';
  return 'info';
}

/** A server record as a list entry. */
export function toEntry(record: ServerNotificationRecord, now = Date.now()): NotificationEntry {
  const eventType = readText(record.type);
  const parsed = typeof record.created_at === 'string' ? Date.parse(record.created_at) : NaN;
  const ticketId = readText(record.ticket_id);
  return {
    id: readText(record.id),
    title: readText(record.title),
    body: readText(record.body),
    type: kindOfEventType(eventType),
    eventType,
    ticketId: ticketId === '' ? undefined : ticketId,
    createdAt: Number.isFinite(parsed) ? parsed : now,
    read: Boolean(record.read_at),
    local: false,
  };
}

// ── list ────────────────────────────────────────────────────────────────────

let loading: Promise<void> | null = null;

/** Loads the server's list; a call made while a load runs shares it. */
export function loadNotifications(nick: string = currentNickname()): Promise<void> {
  if (loading) return loading;
  loading = (async () => {
    try {
      const answer = await notificationsApi.list(nick, { page: 1, limit: LIST_LIMIT });
      if (!answer.ok) return;
      const data = answer.body.data as Record<string, unknown> | undefined;
      const records = data?.notifications;
      if (!Array.isArray(records)) return;
      const now = Date.now();
      const entries = records.filter((r): r is ServerNotificationRecord => Boolean(r) && typeof r === 'object').map((r) => toEntry(r, now));
      const count = data?.unread_count;
      const unread = typeof count === 'number' && Number.isFinite(count) ? Math.max(0, count) : entries.filter((e) => !e.read).length;
      set({ notifications: entries, unreadNotifications: unread });
    } catch (error) {
      console.warn('Could not load notifications:', error);
    }
  })().finally(() => {
    loading = null;
  });
  return loading;
}

/** While events keep coming, the list still reloads this often. */
export const RELOAD_MAX_WAIT_MS = 3000;
const reload = coalescer(() => void loadNotifications(currentNickname()), RELOAD_DELAY_MS, RELOAD_MAX_WAIT_MS);

/** Restarts the one reload timer, so a burst of events ends in one load (and a long one in one every few seconds). */
export function scheduleNotificationsReload(delay: number = RELOAD_DELAY_MS): void {
  reload.schedule(delay);
}

/** An entry made here from a live event; the next load replaces it with the server's. */
export function addLocalNotification(title: string, body: string, type: NotificationKind = 'info', ticketId?: string, eventType = ''): NotificationEntry {
  const entry: NotificationEntry = {
    id: freshId(),
    title,
    body,
    type,
    eventType,
    ticketId: ticketId || undefined,
    createdAt: Date.now(),
    read: false,
    local: true,
  };
  set((s) => ({ notifications: [entry, ...s.notifications], unreadNotifications: s.unreadNotifications + 1 }));
  playChime();
  scheduleNotificationsReload(RELOAD_DELAY_MS);
  return entry;
}

function quietly(request: () => Promise<unknown>): void {
  try {
    void request().catch(() => undefined);
  } catch {
    // "Organization not found" and the like: the local change stands.
  }
}

export function markNotificationRead(id: string, nick: string = currentNickname()): void {
  const entry = get().notifications.find((e) => e.id === id);
  if (!entry || entry.read) return;
  set((s) => ({
    notifications: s.notifications.map((e) => (e.id === id ? { ...e, read: true } : e)),
    unreadNotifications: Math.max(0, s.unreadNotifications - 1),
  }));
  if (!entry.local) quietly(() => notificationsApi.markRead(nick, id));
}

export function markAllNotificationsRead(nick: string = currentNickname()): void {
  set((s) => ({ notifications: s.notifications.map((e) => (e.read ? e : { ...e, read: true })), unreadNotifications: 0 }));
  quietly(() => notificationsApi.markAllRead(nick));
}

export function clearNotifications(nick: string = currentNickname()): void {
  set({ notifications: [], unreadNotifications: 0 });
  quietly(() => notificationsApi.clear(nick));
}

// ── toasts ──────────────────────────────────────────────────────────────────

const toastTimers = new Map<string, ReturnType<typeof setTimeout>>();

function addToast(toast: Toast, duration: number): void {
  set((s) => {
    const toasts = [...s.toasts, toast];
    // Keep the newest; a dropped toast's timer has nothing left to remove.
    for (const dropped of toasts.slice(0, Math.max(0, toasts.length - MAX_TOASTS))) {
      const timer = toastTimers.get(dropped.id);
      if (timer !== undefined) clearTimeout(timer);
      toastTimers.delete(dropped.id);
    }
    return { toasts: toasts.slice(-MAX_TOASTS) };
  });
  toastTimers.set(
    toast.id,
    setTimeout(() => dismissToast(toast.id), duration),
  );
}

export function dismissToast(id: string): void {
  const timer = toastTimers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  toastTimers.delete(id);
  if (get().toasts.some((t) => t.id === id)) set((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}

/** A toast plus a list entry with the same content. */
export function pushToast(title: string, body: string, type: ToastKind = 'info', ticketId?: string, eventType = ''): string {
  const id = freshId();
  addToast({ id, title, body, type, ticketId: ticketId || undefined }, PUSHED_TOAST_MS);
  // The list knows no "success": such entries are drawn as plain information.
  addLocalNotification(title, body, type === 'success' ? 'info' : type, ticketId, eventType);
  return id;
}

/** A toast only (screens' own messages), with an optional second line. */
export function showToast(title: string, type: ToastKind = 'info', duration: number = TOAST_MS, body = ''): string {
  const id = freshId();
  addToast({ id, title, body, type }, duration);
  return id;
}

/** Forgets every entry, toast and timer (a fresh window, as tests need it). */
export function resetNotificationCentre(): void {
  reload.cancel();
  for (const timer of toastTimers.values()) clearTimeout(timer);
  toastTimers.clear();
  loading = null;
  set({ notifications: [], unreadNotifications: 0, toasts: [] });
}
