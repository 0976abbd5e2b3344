// Where the interface runs. The same build is served to browsers and loaded
// by the host; the few behaviours that differ are switched on this probe, and
// every bridge call is guarded by it. The probe itself never calls the bridge.

export type PlatformName = 'Web' | 'Desktop' | 'iOS' | 'Android';

export interface PlatformInfo {
  /** Where the interface runs. */
  platform: PlatformName;
  /** A readable operating-system name, e.g. "iOS 17.4", "Android 14", "Linux". */
  os: string;
  /** The browser's platform string, or the user agent when that is empty. */
  device: string;
}

/** Global names under which the host injects its bridge. */
export const BRIDGE_GLOBAL = '__TAVRIX_IPC__';
export const INTERNALS_GLOBAL = '__TAVRIX_INTERNALS__';

/** The environment the probe reads; the real globals by default. */
export interface ProbeEnvironment {
  window?: object;
  navigator?: { userAgent?: string; platform?: string; maxTouchPoints?: number };
}

function currentEnvironment(): ProbeEnvironment {
  return {
    window: typeof window === 'undefined' ? undefined : window,
    navigator: typeof navigator === 'undefined' ? undefined : navigator,
  };
}

/** True when the host's bridge object is present under either global name. */
export function hasBridge(win: object | undefined = typeof window === 'undefined' ? undefined : window): boolean {
  if (!win) return false;
  const w = win as Record<string, unknown>;
  return w[BRIDGE_GLOBAL] != null || w[INTERNALS_GLOBAL] != null;
}

const IOS_DEVICE = /iphone|ipad|ipod/i;
const ANDROID = /android/i;
const MAC = /Macintosh|Mac OS X/;
// "CPU iPhone OS 17_4 like Mac OS X", "CPU OS 17_4 like Mac OS X". The
// frozen "Mac OS X 10_15_7" that an iPad in desktop mode reports is not an
// iOS version, so "Mac OS " is skipped.
const IOS_VERSION = /(?<!Mac )OS (\d+)[_.](\d+)/;
const ANDROID_VERSION = /Android[ /]?(\d+(?:[._]\d+)*)/i;

function classify(inHost: boolean, ua: string, touchPoints: number): PlatformName {
  if (!inHost) return 'Web';
  if (IOS_DEVICE.test(ua)) return 'iOS';
  if (ANDROID.test(ua)) return 'Android';
  if (MAC.test(ua) && touchPoints > 1) return 'iOS';
  return 'Desktop';
}

function osName(platform: PlatformName, ua: string): string {
  if (platform === 'iOS') {
    const m = IOS_VERSION.exec(ua);
    return m ? `iOS ${m[1]}.${m[2]}` : 'iPadOS';
  }
  if (platform === 'Android') {
    const m = ANDROID_VERSION.exec(ua);
    return m ? `Android ${m[1].replace(/_/g, '.')}` : 'Android';
  }
  if (/Windows/i.test(ua)) return 'Windows';
  if (MAC.test(ua)) return 'macOS';
  if (/Linux/i.test(ua)) return 'Linux';
  return platform;
}

/** Runs the platform probe. No bridge call is made. */
export function detectPlatform(env: ProbeEnvironment = currentEnvironment()): PlatformInfo {
  if (!env.window || !env.navigator) return { platform: 'Web', os: 'Web', device: '' };
  const ua = String(env.navigator.userAgent ?? '');
  const touchPoints = Number(env.navigator.maxTouchPoints ?? 0) || 0;
  const platform = classify(hasBridge(env.window), ua, touchPoints);
  const device = String(env.navigator.platform ?? '') || ua;
  return { platform, os: osName(platform, ua), device };
}

/** Inside the host (desktop or a phone host): the bridge may be called. */
export function isNative(): boolean {
  return detectPlatform().platform !== 'Web';
}

/** Inside the desktop host. */
export function isDesktop(): boolean {
  return detectPlatform().platform === 'Desktop';
}

/** Inside a phone or tablet host. */
export function isMobile(): boolean {
  const { platform } = detectPlatform();
  return platform === 'iOS' || platform === 'Android';
}

/** In an ordinary browser: no bridge call is ever made. */
export function isWeb(): boolean {
  return detectPlatform().platform === 'Web';
}
