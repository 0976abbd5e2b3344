import { afterEach, describe, expect, it } from 'vitest';
import { detectPlatform, isDesktop, isMobile, isNative, isWeb, type PlatformInfo } from './platform';

const UA = {
  iphone: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148',
  ipadDot: 'Mozilla/5.0 (iPad; CPU OS 16.2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148',
  ipod: 'Mozilla/5.0 (iPod touch; CPU iPhone OS 15_1 like Mac OS X) AppleWebKit/605.1.15',
  ipadUpper: 'Mozilla/5.0 (IPAD; CPU OS 16_0 like Mac OS X)',
  ipadDesktopMode: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
  androidNoVersion: 'Mozilla/5.0 (Linux; Android; wv) AppleWebKit/537.36',
  windows: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36',
  linux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)',
  other: 'SomeBrowser/1.0',
};

const bridged = { __TAVRIX_IPC__: {} };
const internalsOnly = { __TAVRIX_INTERNALS__: { metadata: { currentWindow: { label: 'main' } } } };

type Row = [string, object, string, number, string, PlatformInfo];

const rows: Row[] = [
  ['iPhone in the host', bridged, UA.iphone, 5, 'iPhone', { platform: 'iOS', os: 'iOS 17.4', device: 'iPhone' }],
  ['iPad, version with dots', bridged, UA.ipadDot, 5, 'iPad', { platform: 'iOS', os: 'iOS 16.2', device: 'iPad' }],
  ['iPod, no platform string', bridged, UA.ipod, 5, '', { platform: 'iOS', os: 'iOS 15.1', device: UA.ipod }],
  ['device name in upper case', bridged, UA.ipadUpper, 5, 'iPad', { platform: 'iOS', os: 'iOS 16.0', device: 'iPad' }],
  ['iPad claiming Macintosh with touch points', bridged, UA.ipadDesktopMode, 5, 'MacIntel', { platform: 'iOS', os: 'iPadOS', device: 'MacIntel' }],
  ['a Mac without touch points', bridged, UA.ipadDesktopMode, 0, 'MacIntel', { platform: 'Desktop', os: 'macOS', device: 'MacIntel' }],
  ['a Mac with one touch point', bridged, UA.ipadDesktopMode, 1, 'MacIntel', { platform: 'Desktop', os: 'macOS', device: 'MacIntel' }],
  ['Android', bridged, UA.android, 5, 'Linux armv8l', { platform: 'Android', os: 'Android 14', device: 'Linux armv8l' }],
  ['Android without a version', bridged, UA.androidNoVersion, 5, 'Linux', { platform: 'Android', os: 'Android', device: 'Linux' }],
  ['Windows desktop', bridged, UA.windows, 0, 'Win32', { platform: 'Desktop', os: 'Windows', device: 'Win32' }],
  ['Linux desktop', bridged, UA.linux, 0, 'Linux x86_64', { platform: 'Desktop', os: 'Linux', device: 'Linux x86_64' }],
  ['only the internals global', internalsOnly, UA.linux, 0, 'Linux x86_64', { platform: 'Desktop', os: 'Linux', device: 'Linux x86_64' }],
  ['unknown desktop OS', bridged, UA.other, 0, '', { platform: 'Desktop', os: 'Desktop', device: UA.other }],
  ['browser on Linux', {}, UA.linux, 0, 'Linux x86_64', { platform: 'Web', os: 'Linux', device: 'Linux x86_64' }],
  ['browser on an iPhone', {}, UA.iphone, 5, 'iPhone', { platform: 'Web', os: 'macOS', device: 'iPhone' }],
  ['unknown browser', {}, UA.other, 0, 'X', { platform: 'Web', os: 'Web', device: 'X' }],
];

describe('detectPlatform', () => {
  it.each(rows)('%s', (_name, win, userAgent, maxTouchPoints, platform, expected) => {
    expect(detectPlatform({ window: win, navigator: { userAgent, maxTouchPoints, platform } })).toEqual(expected);
  });

  it('answers Web with os Web and no device without window or navigator', () => {
    const web = { platform: 'Web', os: 'Web', device: '' };
    expect(detectPlatform({})).toEqual(web);
    expect(detectPlatform({ window: bridged })).toEqual(web);
    expect(detectPlatform({ navigator: { userAgent: UA.linux } })).toEqual(web);
  });
});

describe('helpers on the real globals', () => {
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>).__TAVRIX_IPC__;
  });

  it('jsdom without the bridge is the web', () => {
    expect(detectPlatform().platform).toBe('Web');
    expect([isWeb(), isNative(), isDesktop(), isMobile()]).toEqual([true, false, false, false]);
  });

  it('jsdom with the bridge on Linux is the desktop', () => {
    (window as unknown as Record<string, unknown>).__TAVRIX_IPC__ = {};
    expect(detectPlatform().platform).toBe('Desktop');
    expect([isWeb(), isNative(), isDesktop(), isMobile()]).toEqual([false, true, true, false]);
  });
});
