// Test helpers of the notification centre: a workspace with its organization,
// a fake tenant list, fake audio and fake browser notifications.
import { vi } from 'vitest';
import { saveOrganization } from '../../session';
import { fakeFetch, json, setPath, type Sent } from '../../session/testSupport';
import { resetChime } from './chime';
import { resetNotificationCentre } from './centre';
import type { ServerNotificationRecord } from './types';

export const NICK = 'acme';
export const ORG_ID = '0b7c3c0e-5d3e-4a61-9a55-0f4c1d2e3f40';
export const SERVER = 'http://tenant.test';

/** Fake timers that leave the event loop's own queues alone (response bodies are read through them). */
export function useCentreTimers(): void {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
}

/** Lets answered requests finish. */
export async function flush(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await new Promise<void>((resolve) => setImmediate(resolve));
}

export function enterWorkspace(path = `/${NICK}/dashboard`): void {
  resetNotificationCentre();
  resetChime();
  saveOrganization({ id: ORG_ID, name: 'Acme', nick_name: NICK, server_url: SERVER });
  setPath(path);
}

export interface FakeTenant {
  sent: Sent[];
  to(path: string): Sent[];
  /** The records and count the list answers with. */
  list: { notifications: ServerNotificationRecord[]; unread_count?: number };
  /** Status of every answer (the list included). */
  status: number;
}

/** A tenant server for the notification endpoints. */
export function fakeTenant(records: ServerNotificationRecord[] = [], unread?: number): FakeTenant {
  const tenant: FakeTenant = {
    sent: [],
    to: () => [],
    list: { notifications: records, unread_count: unread },
    status: 200,
  };
  const fetch = fakeFetch((req) => {
    if (tenant.status !== 200) return json(tenant.status, { success: false, message: 'refused' });
    const path = new URL(req.url).pathname;
    if (req.method === 'GET' && path === '/api/notifications') return json(200, { success: true, data: tenant.list });
    return json(200, { success: true });
  });
  tenant.sent = fetch.sent;
  tenant.to = fetch.to;
  return tenant;
}

export function serverRecord(id: string, overrides: Partial<ServerNotificationRecord> = {}): ServerNotificationRecord {
  return {
    id,
    title: `Server ${id}`,
    body: 'From the server',
    type: 'NEW_TICKET',
    ticket_id: `t-${id}`,
    created_at: '2026-01-01T10:00:00Z',
    read_at: null,
    ...overrides,
  };
}

/** A stand-in for the Web Audio API that records the oscillators it makes. */
export function installFakeAudio() {
  const oscillators: { frequency: number; type: string; started: number[]; stopped: number[] }[] = [];
  class FakeParam {
    constructor(private readonly onSet?: (v: number) => void) {}
    setValueAtTime(v: number) {
      this.onSet?.(v);
    }
    exponentialRampToValueAtTime() {}
  }
  class FakeAudioContext {
    state = 'suspended';
    currentTime = 0;
    destination = {};
    resume = vi.fn(async () => {
      this.state = 'running';
    });
    createOscillator() {
      const record = { frequency: 0, type: '', started: [] as number[], stopped: [] as number[] };
      oscillators.push(record);
      return {
        set type(t: string) {
          record.type = t;
        },
        frequency: new FakeParam((v) => {
          record.frequency = v;
        }),
        connect() {},
        start: (t: number) => record.started.push(t),
        stop: (t: number) => record.stopped.push(t),
      };
    }
    createGain() {
      return { gain: new FakeParam(), connect() {} };
    }
  }
  vi.stubGlobal('AudioContext', FakeAudioContext);
  return { oscillators };
}

export interface FakeWebNotification {
  title: string;
  options: NotificationOptions;
  closed: boolean;
  onclick: (() => void) | null;
}

/** The browser's notifications with a chosen permission; records every notification shown. */
export function installFakeNotifications(permission: NotificationPermission, answer: NotificationPermission = permission) {
  const shown: FakeWebNotification[] = [];
  const requestPermission = vi.fn(async () => answer);
  class FakeNotification {
    static permission = permission;
    static requestPermission = requestPermission;
    title: string;
    options: NotificationOptions;
    closed = false;
    onclick: (() => void) | null = null;
    constructor(title: string, options: NotificationOptions = {}) {
      this.title = title;
      this.options = options;
      shown.push(this);
    }
    close() {
      this.closed = true;
    }
  }
  vi.stubGlobal('Notification', FakeNotification);
  return { shown, requestPermission };
}

/** Makes the document report itself hidden (true) or visible (false). */
export function setHidden(hidden: boolean): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
}

/** Back to the document's own visibility. */
export function resetVisibility(): void {
  delete (document as unknown as Record<string, unknown>).visibilityState;
  delete (document as unknown as Record<string, unknown>).hidden;
}
