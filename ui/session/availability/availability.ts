// Whether the agent is checked in. Every window keeps its own state, and all
// windows of the device agree on it and on the user's activity through a
// broadcast channel: activity anywhere keeps every window from checking the
// agent out for idleness.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { currentBearer, getOrganization, sendDetached, type TenantAnswer } from '..';
import { availabilityApi } from './api';

export const AVAILABILITY_CHANNEL = 'omberly-availability';
export const IDLE_CHECK_MS = 30_000;
export const IDLE_AFTER_MS = 900_000;
export const IDLE_UNDO_WITHIN_MS = 3_600_000;
export const ACTIVITY_BROADCAST_GAP_MS = 30_000;

export interface AvailabilityState {
  available: boolean;
  /** "manual", "idle", "logout", or a reason the server gives such as "offline". */
  reason: string;
  /** Date-time text of the last change, or null. */
  changedAt: string | null;
  /** A load for the current organization succeeded. */
  loaded: boolean;
  /** A change is being sent. */
  saving: boolean;
  /** The organization the state belongs to. */
  nickname: string;
  /** The server answered 403: the organization offers no availability. */
  unsupported: boolean;
}

export type AvailabilityMessage = { type: 'activity'; at?: number } | { type: 'state'; nickname: string; available: boolean; reason?: string };

/** The part of a broadcast channel the watch uses. */
export interface ChannelLike {
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent) => void) | null;
}

export interface AvailabilityEnvironment {
  /** Where activity is watched (the window). */
  target?: EventTarget;
  /** Whose visibility counts (the document). */
  document?: Pick<Document, 'visibilityState'> & EventTarget;
  /** Opens the device-wide channel, or answers null where there is none. */
  openChannel?: (name: string) => ChannelLike | null;
}

export const initialAvailability = (): AvailabilityState => ({
  available: false,
  reason: 'manual',
  changedAt: null,
  loaded: false,
  saving: false,
  nickname: '',
  unsupported: false,
});

function openBroadcastChannel(name: string): ChannelLike | null {
  if (typeof BroadcastChannel === 'undefined') return null;
  try {
    const channel = new BroadcastChannel(name);
    // Node's channel would keep a test process alive; browsers have no such method.
    (channel as unknown as { unref?: () => void }).unref?.();
    return channel;
  } catch {
    return null;
  }
}

const ACTIVITY_EVENTS = ['pointerdown', 'pointermove', 'keydown', 'scroll', 'touchstart'] as const;

export interface Availability {
  store: StoreApi<AvailabilityState>;
  loadAvailability(nick: string): Promise<void>;
  setAvailability(available: boolean, reason?: string): Promise<boolean>;
  startIdleWatch(): () => void;
  /** `bearer`: the one chosen before the session was cleared (default: the current one). */
  signalSignOutAvailability(bearer?: string): void;
  /** Closes the channel (a window going away, and tests). */
  dispose(): void;
}

export function createAvailability(env: AvailabilityEnvironment = {}): Availability {
  const store = createStore<AvailabilityState>(initialAvailability);
  const target = env.target ?? (typeof window === 'undefined' ? undefined : window);
  const doc = env.document ?? (typeof document === 'undefined' ? undefined : document);
  const openChannel = env.openChannel ?? openBroadcastChannel;

  // Window-level values.
  let serverUrl: string | null = null;
  let organizationId: string | null = null;
  let lastActivity = Date.now();
  let lastActivityBroadcast = 0;
  let requested = '';

  let channel: ChannelLike | null | undefined;
  const ensureChannel = (): ChannelLike | null => {
    if (channel === undefined) {
      channel = openChannel(AVAILABILITY_CHANNEL);
      if (channel) channel.onmessage = (event) => receive(event.data);
    }
    return channel;
  };
  const broadcast = (message: AvailabilityMessage) => {
    try {
      ensureChannel()?.postMessage(message);
    } catch {
      // A closed channel only costs the other windows an update.
    }
  };

  function receive(message: unknown): void {
    if (!message || typeof message !== 'object') return;
    const m = message as Record<string, unknown>;
    if (m.type === 'activity') {
      const at = typeof m.at === 'number' && Number.isFinite(m.at) ? m.at : Date.now();
      lastActivity = Math.max(lastActivity, at);
    } else if (m.type === 'state') {
      const state = store.getState();
      if (typeof m.nickname !== 'string' || m.nickname === '' || m.nickname !== state.nickname) return;
      store.setState({
        available: m.available === true,
        reason: typeof m.reason === 'string' && m.reason !== '' ? m.reason : 'manual',
        changedAt: new Date().toISOString(),
      });
    }
  }

  /** Applies a server answer; answers whether it was 2xx. */
  function apply(answer: TenantAnswer, nick: string, sent?: { available: boolean; reason: string }): boolean {
    if (answer.status === 403) {
      store.setState({ unsupported: true });
      return false;
    }
    if (!answer.ok) return false;
    const data = answer.body.data;
    if (data && typeof data === 'object') {
      const d = data as Record<string, unknown>;
      store.setState({
        available: d.available === true,
        reason: typeof d.reason === 'string' && d.reason !== '' ? d.reason : 'manual',
        changedAt: typeof d.changed_at === 'string' && d.changed_at !== '' ? d.changed_at : null,
        loaded: true,
        unsupported: false,
        nickname: nick,
      });
    } else if (sent) {
      // An accepted change without a body: the server holds what was sent.
      store.setState({ ...sent, changedAt: new Date().toISOString(), loaded: true, unsupported: false, nickname: nick });
    }
    return true;
  }

  async function loadAvailability(nick: string): Promise<void> {
    ensureChannel();
    requested = nick;
    if (store.getState().nickname !== nick) {
      // Another organization's state must not show while this one loads.
      store.setState({ ...initialAvailability(), saving: store.getState().saving });
    }
    const org = getOrganization(nick);
    serverUrl = org?.server_url || null;
    organizationId = org?.id != null ? String(org.id) : null;
    try {
      const answer = await availabilityApi.mine(nick);
      // A late answer for an organization the user has left changes nothing.
      if (requested === nick) apply(answer, nick);
    } catch (error) {
      console.warn('Could not load availability:', error);
    }
  }

  async function setAvailability(available: boolean, reason = 'manual'): Promise<boolean> {
    const state = store.getState();
    if (!state.nickname || state.saving) return false;
    const nick = state.nickname;
    store.setState({ saving: true });
    try {
      const answer = await availabilityApi.set(nick, available, reason);
      // The user moved to another organization meanwhile: its state is not this answer's.
      if (requested !== nick) return answer.ok;
      const ok = apply(answer, nick, { available, reason });
      if (ok) {
        const now = store.getState();
        broadcast({ type: 'state', nickname: nick, available: now.available, reason: now.reason });
      }
      return ok;
    } catch {
      return false;
    } finally {
      store.setState({ saving: false });
    }
  }

  function sinceChange(changedAt: string | null, now: number): number {
    const at = changedAt ? Date.parse(changedAt) : NaN;
    return Number.isFinite(at) ? now - at : Infinity;
  }

  function startIdleWatch(): () => void {
    ensureChannel();
    lastActivity = Date.now();
    const hidden = () => doc?.visibilityState === 'hidden';

    const onActivity = () => {
      if (hidden()) return;
      const now = Date.now();
      lastActivity = now;
      if (now - lastActivityBroadcast > ACTIVITY_BROADCAST_GAP_MS) {
        broadcast({ type: 'activity', at: now });
        lastActivityBroadcast = now;
      }
      const s = store.getState();
      if (s.loaded && !s.available && s.reason === 'idle' && !s.saving && sinceChange(s.changedAt, now) < IDLE_UNDO_WITHIN_MS) {
        void setAvailability(true, 'manual');
      }
    };
    const onVisibility = () => {
      if (!hidden()) onActivity();
    };

    for (const type of ACTIVITY_EVENTS) target?.addEventListener(type, onActivity, { passive: true });
    doc?.addEventListener('visibilitychange', onVisibility);
    const timer = setInterval(() => {
      const s = store.getState();
      if (s.loaded && s.available && !s.saving && Date.now() - lastActivity >= IDLE_AFTER_MS) {
        void setAvailability(false, 'idle');
      }
    }, IDLE_CHECK_MS);

    return () => {
      clearInterval(timer);
      for (const type of ACTIVITY_EVENTS) target?.removeEventListener(type, onActivity);
      doc?.removeEventListener('visibilitychange', onVisibility);
    };
  }

  function signalSignOutAvailability(bearer: string = currentBearer()): void {
    const s = store.getState();
    if (!serverUrl || !s.loaded || !s.available) return;
    if (bearer) {
      const query = organizationId ? `?${new URLSearchParams({ organization_id: organizationId })}` : '';
      // Sent without waiting: the page is about to leave.
      sendDetached(`${serverUrl.replace(/\/+$/, '')}/api/me/availability${query}`, {
        method: 'PUT',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json', Authorization: `Bearer ${bearer}` },
        body: JSON.stringify({ available: false, reason: 'logout' }),
      });
      broadcast({ type: 'state', nickname: s.nickname, available: false, reason: 'logout' });
    }
    store.setState({ available: false, loaded: false, reason: 'logout' });
  }

  function dispose(): void {
    if (channel && 'close' in channel && typeof (channel as { close?: unknown }).close === 'function') {
      (channel as unknown as { close: () => void }).close();
    }
    channel = undefined;
  }

  return { store, loadAvailability, setAvailability, startIdleWatch, signalSignOutAvailability, dispose };
}
