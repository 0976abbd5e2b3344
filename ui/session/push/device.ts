// The device registration this browser or phone keeps, which the notification code reads
// without loading the registration itself.
import { PUSH_DEVICE_KEY } from '../store';

export type PushPlatform = 'web' | 'ios' | 'android';

export interface PushDevice {
  token: string;
  serverUrl: string;
  platform: PushPlatform;
}

export function storedPushDevice(): PushDevice | null {
  try {
    const raw = localStorage.getItem(PUSH_DEVICE_KEY);
    const v = raw ? (JSON.parse(raw) as Partial<PushDevice>) : null;
    return v && typeof v === 'object' ? (v as PushDevice) : null;
  } catch {
    return null;
  }
}

/** Whether the stored device is a web push subscription (its service worker shows pushed alerts). */
export function isWebPushRegistered(): boolean {
  return storedPushDevice()?.platform === 'web';
}
