import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { listen, unlisten } from './events';
import { deepLinkGetCurrent, onDeepLink } from './commands';
import { installFakeBridge, type FakeBridge } from './testing';

let fake: FakeBridge;
let nextEventId: number;
beforeEach(() => {
  nextEventId = 7;
  fake = installFakeBridge({
    'plugin:event|listen': () => nextEventId++,
    'plugin:event|unlisten': () => null,
  });
});
afterEach(() => fake.uninstall());

function handlerOf(callIndex: number): number {
  return fake.calls[callIndex].args.handler as number;
}

describe('listen and unlisten', () => {
  it('subscribes for any target and hands each event object to the handler', async () => {
    const seen: unknown[] = [];
    await listen('ticket', (e) => seen.push(e));
    expect(fake.calls).toEqual([{ cmd: 'plugin:event|listen', args: { event: 'ticket', target: { kind: 'Any' }, handler: handlerOf(0) } }]);
    fake.deliver(handlerOf(0), { event: 'ticket', id: 7, payload: { n: 1 } });
    expect(seen).toEqual([{ event: 'ticket', id: 7, payload: { n: 1 } }]);
  });

  it('removes the page handler before telling the host, and only once', async () => {
    const seen: unknown[] = [];
    let answerUnlisten: (v: unknown) => void = () => {};
    fake.on('plugin:event|unlisten', () => new Promise((resolve) => (answerUnlisten = resolve)));
    const stop = await listen('ticket', (e) => seen.push(e));
    const callbackId = handlerOf(0);
    const stopping = stop();
    // The host has not answered yet, but nothing reaches the handler any more.
    fake.deliver(callbackId, { event: 'ticket', id: 7, payload: 1 });
    expect(seen).toEqual([]);
    expect(fake.callbacks.has(callbackId)).toBe(false);
    await Promise.resolve();
    answerUnlisten(null);
    await stopping;
    await stop();
    await unlisten('ticket', 7);
    expect(fake.calls.filter((c) => c.cmd === 'plugin:event|unlisten')).toEqual([{ cmd: 'plugin:event|unlisten', args: { event: 'ticket', eventId: 7 } }]);
  });

  it('releases the callback and rejects when the host refuses the subscription', async () => {
    fake.on('plugin:event|listen', () => {
      throw 'event name is not allowed';
    });
    await expect(listen('nope', () => {})).rejects.toBe('event name is not allowed');
    expect(fake.callbacks.size).toBe(0);
  });

  it('the unsubscribe function does not reject when the host refuses', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake.on('plugin:event|unlisten', () => {
      throw 'gone';
    });
    const stop = await listen('ticket', () => {});
    await expect(stop()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalled();
  });

  it('a failing handler does not break later deliveries', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let calls = 0;
    await listen('ticket', () => {
      calls++;
      throw new Error('bug');
    });
    fake.deliver(handlerOf(0), { event: 'ticket', id: 7, payload: 1 });
    fake.deliver(handlerOf(0), { event: 'ticket', id: 7, payload: 2 });
    expect(calls).toBe(2);
  });
});

describe('deep links', () => {
  it('listens to "deep-link://new-url" and hands over the URL arrays', async () => {
    const got: string[][] = [];
    await onDeepLink((urls) => got.push(urls));
    expect(fake.calls[0].args.event).toBe('deep-link://new-url');
    const id = handlerOf(0);
    fake.deliver(id, { event: 'deep-link://new-url', id: 7, payload: ['io.omberly.tavrix://oauth/callback?code=a&state=b'] });
    fake.deliver(id, { event: 'deep-link://new-url', id: 7, payload: [] });
    fake.deliver(id, { event: 'deep-link://new-url', id: 7, payload: ['io.omberly.tavrix://other', 3] });
    expect(got).toEqual([['io.omberly.tavrix://oauth/callback?code=a&state=b'], ['io.omberly.tavrix://other']]);
  });

  it.each([
    [null, null],
    [['io.omberly.tavrix://oauth/callback?code=1'], ['io.omberly.tavrix://oauth/callback?code=1']],
  ])('get_current answers %j', async (answer, expected) => {
    fake.on('plugin:deep-link|get_current', () => answer);
    await expect(deepLinkGetCurrent()).resolves.toEqual(expected);
    expect(fake.calls.at(-1)).toEqual({ cmd: 'plugin:deep-link|get_current', args: {} });
  });
});
