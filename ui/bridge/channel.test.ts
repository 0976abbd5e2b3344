import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Channel } from './channel';
import { BridgeUnavailableError } from './ipc';
import { installFakeBridge, type FakeBridge } from './testing';

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge();
});
afterEach(() => fake.uninstall());

// A small deterministic generator, so a failing order can be reproduced.
function shuffled<T>(items: T[], seed: number): T[] {
  const out = [...items];
  let state = seed;
  for (let i = out.length - 1; i > 0; i--) {
    state = (state * 1103515245 + 12345) % 2147483648;
    const j = state % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

function items(count: number) {
  const list: object[] = Array.from({ length: count }, (_, index) => ({ index, message: { n: index } }));
  list.push({ index: count, end: true });
  return list;
}

describe('Channel', () => {
  it('serialises as its handle string', () => {
    const channel = new Channel();
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
    expect(fake.callbacks.has(channel.id)).toBe(true);
  });

  it.each([1, 2, 3, 42, 1000, 65537])('delivers a shuffled stream in index order and closes at the end (seed %i)', (seed) => {
    const received: number[] = [];
    const channel = new Channel<{ n: number }>((m) => received.push(m.n));
    const deliveries = shuffled(items(20), seed);
    for (const [position, item] of deliveries.entries()) {
      fake.deliver(channel.id, item);
      // Closed only once the last delivery has completed the sequence.
      expect(channel.closed).toBe(position === deliveries.length - 1);
    }
    expect(received).toEqual(Array.from({ length: 20 }, (_, i) => i));
    expect(fake.callbacks.has(channel.id)).toBe(false);
  });

  it('holds early messages until their predecessors arrive', () => {
    const received: unknown[] = [];
    const channel = new Channel((m) => received.push(m));
    fake.deliver(channel.id, { index: 2, message: 'c' });
    fake.deliver(channel.id, { index: 1, message: 'b' });
    expect(received).toEqual([]);
    fake.deliver(channel.id, { index: 0, message: 'a' });
    expect(received).toEqual(['a', 'b', 'c']);
  });

  it('closes at an end marker that comes first, once everything before it is delivered', () => {
    const received: unknown[] = [];
    const channel = new Channel((m) => received.push(m));
    fake.deliver(channel.id, { index: 2, end: true });
    fake.deliver(channel.id, { index: 1, message: 'b' });
    expect(channel.closed).toBe(false);
    fake.deliver(channel.id, { index: 0, message: 'a' });
    expect(received).toEqual(['a', 'b']);
    expect(channel.closed).toBe(true);
  });

  it('closes an empty stream at once', () => {
    const channel = new Channel();
    fake.deliver(channel.id, { index: 0, end: true });
    expect(channel.closed).toBe(true);
  });

  it('delivers the last message when the end marker repeats its index after it', () => {
    const received: unknown[] = [];
    const channel = new Channel((m) => received.push(m));
    fake.deliver(channel.id, { index: 0, message: 'a' });
    fake.deliver(channel.id, { index: 1, message: 'b' });
    fake.deliver(channel.id, { index: 1, end: true });
    expect(received).toEqual(['a', 'b']);
    expect(channel.closed).toBe(true);
  });

  it('ignores repeated and malformed deliveries', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const received: unknown[] = [];
    const channel = new Channel((m) => received.push(m));
    fake.deliver(channel.id, { index: 0, message: 'a' });
    fake.deliver(channel.id, { index: 0, message: 'again' });
    fake.deliver(channel.id, { message: 'no index' });
    fake.deliver(channel.id, { index: -1, message: 'negative' });
    fake.deliver(channel.id, { index: 1, message: 'b' });
    expect(received).toEqual(['a', 'b']);
  });

  it('keeps delivering when the handler throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const received: unknown[] = [];
    const channel = new Channel((m) => {
      received.push(m);
      if (m === 'a') throw new Error('handler bug');
    });
    fake.deliver(channel.id, { index: 1, message: 'b' });
    fake.deliver(channel.id, { index: 0, message: 'a' });
    expect(received).toEqual(['a', 'b']);
  });

  it('delivers nothing after close', () => {
    const received: unknown[] = [];
    const channel = new Channel((m) => received.push(m));
    channel.close();
    fake.deliver(channel.id, { index: 0, message: 'a' });
    expect(received).toEqual([]);
    expect(fake.callbacks.has(channel.id)).toBe(false);
  });

  it('cannot be made in a browser', () => {
    fake.uninstall();
    expect(() => new Channel()).toThrow(BridgeUnavailableError);
  });
});
