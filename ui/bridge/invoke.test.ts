import { afterEach, describe, expect, it } from 'vitest';
import { BridgeUnavailableError, bridgeErrorText } from './ipc';
import { invoke } from './invoke';
import { Channel } from './channel';
import { installFakeBridge, type FakeBridge } from './testing';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

describe('invoke', () => {
  it('sends the command with its arguments as JSON and resolves with the answer', async () => {
    fake = installFakeBridge({ 'plugin:app|version': () => '0.1.20' });
    await expect(invoke('plugin:app|version')).resolves.toBe('0.1.20');
    expect(fake.calls).toEqual([{ cmd: 'plugin:app|version', args: {} }]);
  });

  it('leaves out parameters that are undefined and sends channels as their handle string', async () => {
    fake = installFakeBridge({ 'plugin:x|y': () => undefined });
    const channel = new Channel(() => {});
    await expect(invoke('plugin:x|y', { url: 'https://a.test/', with: undefined, onEvent: channel })).resolves.toBeNull();
    expect(fake.calls[0].args).toEqual({ url: 'https://a.test/', onEvent: `__CHANNEL__:${channel.id}` });
    expect('with' in fake.calls[0].args).toBe(false);
  });

  it("rejects with the host's error value unchanged", async () => {
    fake = installFakeBridge({
      'plugin:web-auth|authenticate': () => {
        throw 'the native sign-in sheet is not available on this platform';
      },
    });
    const failure = await invoke('plugin:web-auth|authenticate', { payload: {} }).catch((e: unknown) => e);
    expect(failure).toBe('the native sign-in sheet is not available on this platform');
    expect(bridgeErrorText(failure)).toBe('the native sign-in sheet is not available on this platform');
  });

  it('rejects a command the host does not know', async () => {
    fake = installFakeBridge();
    await expect(invoke('plugin:window|set_size', { width: 1 })).rejects.toBe('command plugin:window|set_size not allowed');
  });

  it('rejects without any bridge call in a browser', async () => {
    await expect(invoke('plugin:app|version')).rejects.toBeInstanceOf(BridgeUnavailableError);
    await expect(invoke('plugin:app|version')).rejects.toThrow('"plugin:app|version" is not available on Web');
  });

  it('rejects when only the metadata global is present', async () => {
    (window as unknown as Record<string, unknown>).__TAVRIX_INTERNALS__ = {};
    try {
      await expect(invoke('plugin:app|version')).rejects.toThrow('not available on Desktop');
    } finally {
      delete (window as unknown as Record<string, unknown>).__TAVRIX_INTERNALS__;
    }
  });
});

describe('bridgeErrorText', () => {
  it.each([
    ['plain text', 'refused', 'refused'],
    ['an error', new Error('boom'), 'boom'],
    ['an object with a message', { message: 'bad' }, 'bad'],
    ['another JSON value', { code: 3 }, '{"code":3}'],
    ['nothing', null, ''],
  ])('%s', (_name, value, text) => {
    expect(bridgeErrorText(value)).toBe(text);
  });
});
