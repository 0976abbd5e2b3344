import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PlatformName } from '../../bridge/platform';
import { PUSH_DEVICE_KEY } from '../store';

const platform = vi.hoisted(() => ({ name: 'Web' as PlatformName }));
vi.mock('../../bridge/platform', async (actual) => ({
  ...(await actual<typeof import('../../bridge/platform')>()),
  detectPlatform: () => ({ platform: platform.name, os: platform.name, device: '' }),
}));
const push = vi.hoisted(() => ({ register: vi.fn(async () => true), unregister: vi.fn(async () => {}), tapRouting: vi.fn(() => () => {}) }));

// Each case starts from a fresh run: the plug-in's sign-out step registered anew.
async function fresh() {
  vi.resetModules();
  vi.doMock('./push', () => ({ registerPushDevice: push.register, unregisterPushDevice: push.unregister, initPushTapRouting: push.tapRouting }));
  const { pushPlugin } = await import('./plugin');
  const { signOut } = await import('../signout');
  return { pushPlugin, signOut };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  platform.name = 'Web';
  localStorage.clear();
});
afterEach(() => vi.clearAllMocks());

describe('push registration in the workspace', () => {
  it('in a browser, registers as the workspace enters each organization', async () => {
    const { pushPlugin } = await fresh();
    pushPlugin.enter!('acme');
    await vi.waitFor(() => expect(push.register).toHaveBeenCalledWith('acme'));
    pushPlugin.enter!('globex');
    await vi.waitFor(() => expect(push.register).toHaveBeenCalledWith('globex'));
  });

  it('on a phone, routes taps and registers at once', async () => {
    platform.name = 'Android';
    const { pushPlugin } = await fresh();
    pushPlugin.mount!();
    // (One import at a time: the test's module mock does not cover two in flight.)
    await vi.waitFor(() => expect(push.tapRouting).toHaveBeenCalledTimes(1));
    pushPlugin.enter!('acme');
    await vi.waitFor(() => expect(push.register).toHaveBeenCalledWith('acme'));
  });

  it('on the desktop, loads nothing', async () => {
    platform.name = 'Desktop';
    const { pushPlugin } = await fresh();
    pushPlugin.mount!();
    pushPlugin.enter!('acme');
    await import('./push');
    await settle();
    expect(push.register).not.toHaveBeenCalled();
    expect(push.tapRouting).not.toHaveBeenCalled();
  });

  it('removes a registration kept from an earlier run at sign-out, though this run never loaded the code', async () => {
    localStorage.setItem(PUSH_DEVICE_KEY, JSON.stringify({ token: 't', serverUrl: 'http://tenant.test', platform: 'web' }));
    const { signOut } = await fresh();
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 204 })),
    );
    await signOut().catch(() => {});
    await vi.waitFor(() => expect(push.unregister).toHaveBeenCalledTimes(1));
    vi.unstubAllGlobals();
  });
});
