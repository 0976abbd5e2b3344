// The page side of self-updates: asking the host whether a newer release
// exists and installing it. Only the desktop host updates itself; elsewhere
// the check answers "unsupported" without touching the bridge.
import { Channel } from '../../bridge/channel';
import { invoke } from '../../bridge/invoke';
import { bridgeErrorText } from '../../bridge/ipc';
import { detectPlatform } from '../../bridge/platform';

/** The host's answer to a check: a pending update held as a resource. */
export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

/** Download progress as the host streams it over the install channel. */
export type DownloadEvent =
  { event: 'Started'; data: { contentLength?: number } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished'; data?: unknown };

/** Receives a fraction between 0 and 1, or null while the total is unknown. */
export type ProgressCallback = (fraction: number | null) => void;

export interface OfferedUpdate {
  version: string;
  currentVersion: string;
  notes: string;
  date: string;
  /** Downloads, verifies and installs the release, then restarts into it. */
  install(onProgress?: ProgressCallback): Promise<void>;
}

export type Availability =
  | { status: 'unsupported' }
  | { status: 'update'; update: OfferedUpdate }
  | { status: 'current' }
  /** This copy is updated by whoever installed it (a package manager, a build); nothing to offer. */
  | { status: 'managed'; message: string }
  | { status: 'error'; message: string };

/** Session-storage key of the version postponed with "Later". */
export const UPDATE_DISMISSED_KEY = 'desk:update-dismissed';
export const CHECK_TIMEOUT_MS = 15_000;
export { CHECK_INTERVAL_MS, FIRST_CHECK_DELAY_MS } from './schedule';

/** Turns the channel's events into progress fractions. */
export function progressTracker(onProgress?: ProgressCallback): (event: DownloadEvent) => void {
  let total = 0;
  let downloaded = 0;
  return (event) => {
    switch (event.event) {
      case 'Started':
        total = Number(event.data?.contentLength) || 0;
        downloaded = 0;
        onProgress?.(total > 0 ? 0 : null);
        break;
      case 'Progress':
        downloaded += Number(event.data?.chunkLength) || 0;
        onProgress?.(total > 0 ? Math.min(downloaded / total, 1) : null);
        break;
      case 'Finished':
        onProgress?.(1);
        break;
    }
  };
}

async function installRecord(record: UpdateRecord, onProgress?: ProgressCallback): Promise<void> {
  const channel = new Channel<DownloadEvent>(progressTracker(onProgress));
  try {
    await invoke('plugin:updater|download_and_install', { onEvent: channel, rid: record.rid });
  } catch (error) {
    channel.close();
    throw error;
  }
  // The new version is in place; the host ends this process and starts it. The restart never
  // answers: this promise stays pending until the page goes with the process, and only a
  // restart the host refuses rejects.
  await invoke('plugin:process|restart');
}

function isRecord(value: unknown): value is UpdateRecord {
  const r = value as UpdateRecord | null;
  return !!r && typeof r === 'object' && typeof r.rid === 'number' && typeof r.version === 'string';
}

/** The host's answer for a copy that cannot replace itself. */
interface ManagedAnswer {
  managed: true;
  currentVersion: string;
  message: string;
}

function isManaged(value: unknown): value is ManagedAnswer {
  const r = value as ManagedAnswer | null;
  return !!r && typeof r === 'object' && r.managed === true && typeof r.message === 'string';
}

export function offeredUpdate(record: UpdateRecord): OfferedUpdate {
  return {
    version: record.version,
    currentVersion: String(record.currentVersion ?? ''),
    notes: typeof record.body === 'string' ? record.body : '',
    date: typeof record.date === 'string' ? record.date : '',
    install: (onProgress) => installRecord(record, onProgress),
  };
}

/** Asks the host whether a newer release is available. Never rejects. */
export async function checkForUpdate(): Promise<Availability> {
  if (detectPlatform().platform !== 'Desktop') return { status: 'unsupported' };
  try {
    const record = await invoke<unknown>('plugin:updater|check', { timeout: CHECK_TIMEOUT_MS });
    if (record === null || record === undefined) return { status: 'current' };
    if (isManaged(record)) return { status: 'managed', message: record.message };
    if (!isRecord(record)) throw new Error('The update service sent an unreadable answer');
    return { status: 'update', update: offeredUpdate(record) };
  } catch (error) {
    console.warn('[updater] check failed:', error);
    return { status: 'error', message: bridgeErrorText(error) };
  }
}

/** The text of an install failure, with the fixed sentence when there is none. */
export function installFailureText(error: unknown): string {
  return bridgeErrorText(error) || 'The update could not be installed.';
}

export function readDismissedVersion(): string {
  try {
    return sessionStorage.getItem(UPDATE_DISMISSED_KEY) ?? '';
  } catch {
    return '';
  }
}

export function storeDismissedVersion(version: string): void {
  try {
    sessionStorage.setItem(UPDATE_DISMISSED_KEY, version);
  } catch {
    // Storage may be full or blocked; the banner still hides for this page's life.
  }
}
