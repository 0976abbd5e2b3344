// Test helpers of availability: a tenant that keeps the agent's state, a
// device-wide channel shared by fake windows, and the windows themselves.
import { vi } from 'vitest';
import { saveOrganization, storeTokens } from '..';
import { fakeFetch, json, jwt, setPath, type Sent } from '../testSupport';
import { createAvailability, type Availability, type ChannelLike } from './availability';

export const NICK = 'acme';
export const ORG_ID = '5a1f0c2e-9b1d-4c3e-8f70-112233445566';
export const SERVER = 'http://tenant.test';

export function useAvailabilityTimers(): void {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
}

export async function flush(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await new Promise<void>((resolve) => setImmediate(resolve));
}

export function signedInWorkspace(): void {
  storeTokens(jwt({ user_id: 'u1', username: 'agent' }), 'refresh-1');
  saveOrganization({ id: ORG_ID, name: 'Acme', nick_name: NICK, server_url: SERVER });
  saveOrganization({ id: '7e3d2c1b-0a9f-4e8d-b7c6-a5b4c3d2e1f0', name: 'Beta', nick_name: 'beta', server_url: 'http://other.test' });
  setPath(`/${NICK}/dashboard`);
}

export interface FakeAvailabilityServer {
  sent: Sent[];
  /** The PUT requests, as their JSON bodies. */
  puts(): { available: boolean; reason: string }[];
  state: { available: boolean; reason: string; changed_at: string | null };
  /** Status of every answer. */
  status: number;
}

/** A tenant server holding the agent's availability; a PUT stores what was sent with the time of the change. */
export function fakeAvailabilityServer(initial: Partial<FakeAvailabilityServer['state']> = {}): FakeAvailabilityServer {
  const server: FakeAvailabilityServer = {
    sent: [],
    puts: () => server.sent.filter((r) => r.method === 'PUT' && new URL(r.url).pathname === '/api/me/availability').map((r) => JSON.parse(String(r.body))),
    state: { available: true, reason: 'manual', changed_at: null, ...initial },
    status: 200,
  };
  const fetch = fakeFetch((req) => {
    if (server.status !== 200) return json(server.status, { success: false, message: 'refused' });
    if (new URL(req.url).pathname !== '/api/me/availability') return json(404, { success: false });
    if (req.method === 'PUT') {
      const body = JSON.parse(String(req.body)) as { available: boolean; reason?: string };
      server.state = { available: body.available, reason: body.reason ?? 'manual', changed_at: new Date().toISOString() };
    }
    return json(200, { success: true, data: server.state });
  });
  server.sent = fetch.sent;
  return server;
}

/** Broadcast channels of one device: a message reaches every other member of the same name. */
export function fakeDevice() {
  const members: { name: string; channel: ChannelLike }[] = [];
  const open = (name: string): ChannelLike => {
    const channel: ChannelLike = {
      onmessage: null,
      postMessage(message: unknown) {
        for (const other of members) {
          if (other.channel === channel || other.name !== name) continue;
          other.channel.onmessage?.(new MessageEvent('message', { data: JSON.parse(JSON.stringify(message)) }));
        }
      },
    };
    members.push({ name, channel });
    return channel;
  };
  return { open };
}

export interface FakeWindow {
  availability: Availability;
  target: EventTarget;
  document: EventTarget & { visibilityState: DocumentVisibilityState };
  move(): void;
}

/** One application window on the device: its own state, event target and document. */
export function fakeWindow(device: ReturnType<typeof fakeDevice> | null): FakeWindow {
  const target = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const availability = createAvailability({ target, document: doc, openChannel: device ? device.open : () => null });
  return { availability, target, document: doc, move: () => target.dispatchEvent(new Event('pointermove')) };
}
