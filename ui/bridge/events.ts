// Host events. A page handler is registered with the bridge as a callback;
// the host delivers `{ event, id, payload }` objects to it.
import { invoke } from './invoke';
import { requireBridge } from './ipc';

export interface BridgeEvent<T> {
  /** The event's name. */
  event: string;
  /** The event id that `listen` resolved with. */
  id: number;
  payload: T;
}

export type EventHandler<T> = (event: BridgeEvent<T>) => void;

/** Removes a subscription. Never rejects: a failed host call is logged. */
export type UnlistenFn = () => Promise<void>;

/** Page-side callback ids by event id, so `unlisten` can release them. */
const handlers = new Map<number, { event: string; callbackId: number }>();

/**
 * Subscribes to a host event. Resolves, once the host has accepted the
 * subscription, with the function that removes it.
 */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const bridge = requireBridge(`the event "${event}"`);
  const callbackId = bridge.transformCallback((delivered) => {
    try {
      handler(delivered as BridgeEvent<T>);
    } catch (error) {
      console.error('[bridge] handler of "%s" failed', event, error);
    }
  });
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: callbackId,
    });
  } catch (error) {
    bridge.unregisterCallback(callbackId);
    throw error;
  }
  handlers.set(eventId, { event, callbackId });
  return async () => {
    try {
      await unlisten(event, eventId);
    } catch (error) {
      console.warn('[bridge] unlisten of "%s" failed', event, error);
    }
  };
}

/**
 * Ends a subscription: the page-side handler is removed first, so nothing is
 * delivered after this call even if the host's answer is late or a refusal.
 */
export async function unlisten(event: string, eventId: number): Promise<void> {
  const entry = handlers.get(eventId);
  if (!entry) return;
  handlers.delete(eventId);
  requireBridge(`the event "${event}"`).unregisterCallback(entry.callbackId);
  await invoke('plugin:event|unlisten', { event, eventId });
}
