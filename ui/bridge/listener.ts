// Service listeners: a service pushes its events to the page through a
// channel registered with "plugin:{service}|register_listener".
import { Channel } from './channel';
import { invoke } from './invoke';

export class ServiceListener {
  readonly service: string;
  readonly event: string;
  readonly channelId: number;
  #channel: Channel<unknown>;
  #removed = false;

  constructor(service: string, event: string, channel: Channel<unknown>) {
    this.service = service;
    this.event = event;
    this.#channel = channel;
    this.channelId = channel.id;
  }

  /** Stops delivery at once, then asks the service to drop the listener. */
  async unregister(): Promise<void> {
    if (this.#removed) return;
    this.#removed = true;
    this.#channel.close();
    await invoke(`plugin:${this.service}|remove_listener`, { event: this.event, channelId: this.channelId });
  }
}

/**
 * Registers a listener for a service's event. A service that refuses
 * "register_listener" is asked once more under "registerListener" with the
 * same arguments; if that is refused too, the call rejects with its error.
 */
export async function addServiceListener<T = unknown>(service: string, event: string, handler: (payload: T) => void): Promise<ServiceListener> {
  const channel = new Channel<T>(handler);
  const args = { event, handler: channel };
  try {
    try {
      await invoke(`plugin:${service}|register_listener`, args);
    } catch {
      await invoke(`plugin:${service}|registerListener`, args);
    }
  } catch (error) {
    channel.close();
    throw error;
  }
  return new ServiceListener(service, event, channel as Channel<unknown>);
}
