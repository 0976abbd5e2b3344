// The probe alone decides whether the bridge is used: even with a bridge
// object present, a page the probe calls "Web" sends nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./platform', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./platform')>();
  return { ...actual, detectPlatform: () => ({ platform: 'Web', os: 'Linux', device: '' }) };
});

import * as bridge from './index';

const planted = {
  invoke: vi.fn(() => Promise.resolve(null)),
  transformCallback: vi.fn(() => 1),
  unregisterCallback: vi.fn(),
  callback: vi.fn(),
};

beforeEach(() => {
  (window as unknown as Record<string, unknown>).__TAVRIX_IPC__ = planted;
  vi.spyOn(window, 'open').mockImplementation(() => null);
});
afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__TAVRIX_IPC__;
});

describe('in a browser', () => {
  it('no bridge command is ever invoked', async () => {
    const attempts: Array<() => Promise<unknown>> = [
      () => bridge.invoke('plugin:app|version'),
      () => bridge.listen('x', () => {}),
      () => bridge.unlisten('x', 1),
      () => bridge.addServiceListener('push', 'notificationTapped', () => {}),
      () => bridge.appVersion(),
      () => bridge.deepLinkGetCurrent(),
      () => bridge.onDeepLink(() => {}),
      () => bridge.notificationIsPermissionGranted(),
      () => bridge.notificationRequestPermission(),
      () => bridge.notificationNotify({ title: 't', body: 'b' }),
      () => bridge.updaterCheck(),
      () => bridge.updaterDownloadAndInstall(1, () => {}),
      () => bridge.resourcesClose(1),
      () => bridge.processRestart(),
      () => bridge.webAuthAuthenticate({ url: 'https://a.test/', callbackScheme: 'io.omberly.tavrix' }),
      () => bridge.pushRequestPermission(),
      () => bridge.pushGetToken(),
      () => bridge.pushTakePendingLink(),
      () => bridge.onNotificationTapped(() => {}),
    ];
    for (const attempt of attempts) {
      await attempt().then(
        () => {},
        (error: unknown) => expect(error).toBeInstanceOf(bridge.BridgeUnavailableError),
      );
    }
    await expect(bridge.appVersionOrFallback()).resolves.toBe('0.1.16');
    await expect(bridge.openExternal('https://help.tavrix.test/')).resolves.toBe('window');
    expect(planted.invoke).not.toHaveBeenCalled();
    expect(planted.transformCallback).not.toHaveBeenCalled();
  });
});
