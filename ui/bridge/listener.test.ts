import { afterEach, describe, expect, it } from 'vitest';
import { addServiceListener } from './listener';
import { onNotificationTapped, type PushLink } from './commands';
import { installFakeBridge, type FakeBridge } from './testing';

let fake: FakeBridge | undefined;
afterEach(() => fake?.uninstall());

const refuse = () => {
  throw 'command not allowed';
};

describe('service listeners', () => {
  it('registers with register_listener and removes with remove_listener', async () => {
    fake = installFakeBridge({ 'plugin:svc|register_listener': () => null, 'plugin:svc|remove_listener': () => null });
    const got: unknown[] = [];
    const listener = await addServiceListener('svc', 'changed', (p) => got.push(p));
    const channel = fake.calls[0].args.handler;
    expect(fake.calls[0]).toEqual({ cmd: 'plugin:svc|register_listener', args: { event: 'changed', handler: channel } });
    expect(fake.channelId(channel)).toBe(listener.channelId);

    fake.deliver(listener.channelId, { index: 0, message: 'first' });
    await listener.unregister();
    fake.deliver(listener.channelId, { index: 1, message: 'late' });
    expect(got).toEqual(['first']);
    expect(fake.calls[1]).toEqual({
      cmd: 'plugin:svc|remove_listener',
      args: { event: 'changed', channelId: listener.channelId },
    });
  });

  it('retries once with registerListener and the same arguments', async () => {
    fake = installFakeBridge({ 'plugin:svc|register_listener': refuse, 'plugin:svc|registerListener': () => null });
    const listener = await addServiceListener('svc', 'changed', () => {});
    expect(fake.calls.map((c) => c.cmd)).toEqual(['plugin:svc|register_listener', 'plugin:svc|registerListener']);
    expect(fake.calls[1].args).toEqual(fake.calls[0].args);
    expect(fake.callbacks.has(listener.channelId)).toBe(true);
  });

  it("rejects with the retry's error and releases the channel when both are refused", async () => {
    fake = installFakeBridge({
      'plugin:svc|register_listener': refuse,
      'plugin:svc|registerListener': () => {
        throw 'still refused';
      },
    });
    await expect(addServiceListener('svc', 'changed', () => {})).rejects.toBe('still refused');
    expect(fake.calls).toHaveLength(2);
    expect(fake.callbacks.size).toBe(0);
  });
});

describe('tapped push notifications', () => {
  it('on a phone, registers for "notificationTapped" and passes records that name a ticket', async () => {
    fake = installFakeBridge({ 'plugin:push|register_listener': () => null }, { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)' });
    const links: PushLink[] = [];
    const listener = await onNotificationTapped((link) => links.push(link));
    expect(fake.calls[0].cmd).toBe('plugin:push|register_listener');
    expect(fake.calls[0].args.event).toBe('notificationTapped');
    fake.deliver(listener.channelId, { index: 0, message: { ticketId: 't1', organizationId: 'o1', notificationId: 'n1' } });
    fake.deliver(listener.channelId, { index: 1, message: { organizationId: 'o1' } });
    fake.deliver(listener.channelId, { index: 2, message: { ticketId: 't2' } });
    expect(links).toEqual([{ ticketId: 't1', organizationId: 'o1', notificationId: 'n1' }, { ticketId: 't2' }]);
  });

  it('on the desktop, registers nothing', async () => {
    fake = installFakeBridge({ 'plugin:push|register_listener': () => null });
    await expect(onNotificationTapped(() => {})).rejects.toThrow('not available on Desktop');
    expect(fake.calls).toEqual([]);
    expect(fake.callbacks.size).toBe(0);
  });
});
