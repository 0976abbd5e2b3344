// A stream from the host to the page. The host delivers `{ index, message }`
// items, numbered from 0, and finally `{ index, end: true }`; deliveries may
// arrive out of order, so early items are held until their predecessors have
// been handed to the handler.
import { requireBridge, type BridgeObject } from './ipc';

export const CHANNEL_PREFIX = '__CHANNEL__:';

interface ChannelItem {
  index: number;
  message?: unknown;
  end?: boolean;
}

function isItem(value: unknown): value is ChannelItem {
  return !!value && typeof value === 'object' && Number.isInteger((value as ChannelItem).index) && (value as ChannelItem).index >= 0;
}

export class Channel<T = unknown> {
  readonly id: number;
  /** Receives each message, strictly in index order. */
  onmessage: (message: T) => void;

  #bridge: BridgeObject;
  #next = 0;
  #held = new Map<number, T>();
  #end: number | null = null;
  #closed = false;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.#bridge = requireBridge('a channel');
    this.id = this.#bridge.transformCallback((item) => this.#receive(item));
  }

  get closed(): boolean {
    return this.#closed;
  }

  /** Stops delivery and releases the page-side callback. */
  close(): void {
    if (this.#closed) return;
    this.#closed = true;
    this.#held.clear();
    this.#bridge.unregisterCallback(this.id);
  }

  toJSON(): string {
    return `${CHANNEL_PREFIX}${this.id}`;
  }

  #receive(item: unknown): void {
    if (this.#closed) return;
    if (!isItem(item)) {
      console.warn('[bridge] channel %d: ignoring a malformed delivery', this.id, item);
      return;
    }
    if (item.end === true) {
      this.#end = item.index;
    } else if (item.index >= this.#next && !this.#held.has(item.index)) {
      this.#held.set(item.index, item.message as T);
    }
    this.#drain();
  }

  #drain(): void {
    while (!this.#closed && this.#held.has(this.#next)) {
      const message = this.#held.get(this.#next) as T;
      this.#held.delete(this.#next);
      this.#next += 1;
      try {
        this.onmessage(message);
      } catch (error) {
        // One failing handler call must not stall the messages behind it.
        console.error('[bridge] channel %d: handler failed', this.id, error);
      }
    }
    // The end marker takes the index after the last message: the handle
    // closes once every index below it has been delivered.
    if (!this.#closed && this.#end !== null && this.#next >= this.#end) this.close();
  }
}
