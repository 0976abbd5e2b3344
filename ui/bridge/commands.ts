// Typed wrappers of the host commands the interface calls. Each one is
// guarded by the probe: where its feature does not exist it rejects with a
// BridgeUnavailableError and no command is sent.
import { listen, type UnlistenFn } from './events';
import { invoke } from './invoke';
import { requirePlatform } from './ipc';
import { addServiceListener, type ServiceListener } from './listener';
import { Channel } from './channel';
import type { PlatformName } from './platform';

const HOST: readonly PlatformName[] = ['Desktop', 'iOS', 'Android'];
const DESKTOP: readonly PlatformName[] = ['Desktop'];
const PHONE: readonly PlatformName[] = ['iOS', 'Android'];

async function guarded<T>(cmd: string, allowed: readonly PlatformName[], args: Record<string, unknown> = {}): Promise<T> {
  requirePlatform(`"${cmd}"`, allowed);
  return invoke<T>(cmd, args);
}

// ── app ────────────────────────────────────────────────────────────────────

/** Shown when the host cannot tell its version (or there is no host). */
export const FALLBACK_APP_VERSION = '0.1.16';

/** The application's version as the host reports it. */
export function appVersion(): Promise<string> {
  return guarded<string>('plugin:app|version', HOST);
}

/** The version to show: the host's answer, or "0.1.16" when there is none. */
export async function appVersionOrFallback(): Promise<string> {
  try {
    const version = await appVersion();
    return typeof version === 'string' && version !== '' ? version : FALLBACK_APP_VERSION;
  } catch {
    return FALLBACK_APP_VERSION;
  }
}

// ── deep links ─────────────────────────────────────────────────────────────

export const DEEP_LINK_EVENT = 'deep-link://new-url';

function urlList(value: unknown): string[] | null {
  if (value == null) return null;
  const list = Array.isArray(value) ? value : [value];
  return list.filter((url): url is string => typeof url === 'string');
}

/** The URLs the application was most recently opened with, or null. */
export async function deepLinkGetCurrent(): Promise<string[] | null> {
  return urlList(await guarded<unknown>('plugin:deep-link|get_current', HOST));
}

/** Calls `handler` with the URLs of each deep link delivered while running. */
export async function onDeepLink(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  requirePlatform(`the event "${DEEP_LINK_EVENT}"`, HOST);
  return listen<unknown>(DEEP_LINK_EVENT, (event) => {
    const urls = urlList(event.payload);
    if (urls && urls.length > 0) handler(urls);
  });
}

// ── notifications ──────────────────────────────────────────────────────────

/** The host's answer to a permission request. */
export type NotificationPermissionAnswer = 'granted' | 'denied' | 'prompt' | 'prompt-with-rationale';

/** true, false, or null while the user has not decided. */
export async function notificationIsPermissionGranted(): Promise<boolean | null> {
  const answer = await guarded<unknown>('plugin:notification|is_permission_granted', DESKTOP);
  return typeof answer === 'boolean' ? answer : null;
}

export function notificationRequestPermission(): Promise<NotificationPermissionAnswer> {
  return guarded<NotificationPermissionAnswer>('plugin:notification|request_permission', DESKTOP);
}

/** The host's answer as a page permission: both prompt answers are "default". */
export function toNotificationPermission(answer: unknown): NotificationPermission {
  if (answer === 'granted' || answer === true) return 'granted';
  if (answer === 'denied' || answer === false) return 'denied';
  return 'default';
}

export interface NotifyOptions {
  title: string;
  body: string;
}

/** Posts one system notification at once. */
export function notificationNotify(options: NotifyOptions): Promise<void> {
  return guarded<void>('plugin:notification|notify', DESKTOP, {
    options: { title: options.title, body: options.body },
  });
}

// ── updates and restart ────────────────────────────────────────────────────

/** A newer release found by the update check. */
export interface UpdateRecord {
  /** Resource id of the pending update. */
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: Record<string, unknown>;
}

/** Progress of a download, in order: Started, Progress…, Finished. */
export type DownloadEvent =
  { event: 'Started'; data: { contentLength?: number | null } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished'; data?: unknown };

export const UPDATE_CHECK_TIMEOUT_MS = 15000;

/** Checks the release manifest: an update record, or null when current. */
export async function updaterCheck(): Promise<UpdateRecord | null> {
  const record = await guarded<UpdateRecord | null>('plugin:updater|check', DESKTOP, {
    timeout: UPDATE_CHECK_TIMEOUT_MS,
  });
  return record ?? null;
}

/** Downloads, verifies and installs the update `rid`, reporting progress. */
export async function updaterDownloadAndInstall(rid: number, onEvent: (event: DownloadEvent) => void): Promise<void> {
  requirePlatform('"plugin:updater|download_and_install"', DESKTOP);
  const channel = new Channel<DownloadEvent>(onEvent);
  try {
    await invoke('plugin:updater|download_and_install', { onEvent: channel, rid });
  } catch (error) {
    channel.close();
    throw error;
  }
}

/** Releases a host-side resource. */
export function resourcesClose(rid: number): Promise<void> {
  return guarded<void>('plugin:resources|close', HOST, { rid });
}

/** Ends the process and starts the newly installed application. */
export function processRestart(): Promise<void> {
  return guarded<void>('plugin:process|restart', DESKTOP);
}

// ── web authentication (phones and tablets) ────────────────────────────────

export interface AuthenticateRequest {
  url: string;
  callbackScheme: string;
}

export interface AuthenticateResponse {
  url?: string;
  canceled?: boolean;
}

export const CALLBACK_SCHEME = 'io.omberly.tavrix';

/** Shows `url` in the system sign-in sheet bound to `callbackScheme`. */
export async function webAuthAuthenticate(request: AuthenticateRequest): Promise<AuthenticateResponse> {
  const answer = await guarded<AuthenticateResponse | null>('plugin:web-auth|authenticate', PHONE, {
    payload: { url: request.url, callbackScheme: request.callbackScheme },
  });
  return answer ?? {};
}

/** What a sheet's answer means for the sign-in flow. */
export type AuthenticateOutcome =
  | { kind: 'callback'; url: string }
  | { kind: 'canceled' }
  /** The result will arrive as a deep link; keep waiting. */
  | { kind: 'deep-link' };

export function classifyAuthenticateResponse(response: AuthenticateResponse | null | undefined): AuthenticateOutcome {
  const url = response?.url;
  if (typeof url === 'string' && url.toLowerCase().startsWith(`${CALLBACK_SCHEME}:`)) return { kind: 'callback', url };
  if (response?.canceled === true) return { kind: 'canceled' };
  return { kind: 'deep-link' };
}

// ── push (phones and tablets) ──────────────────────────────────────────────

export interface PermissionResponse {
  granted: boolean;
}

export interface PushTokenRecord {
  token?: string | null;
}

export interface PushLink {
  ticketId: string;
  organizationId?: string;
  notificationId?: string;
}

export interface PushPendingLinkRecord {
  link?: Partial<PushLink> | null;
}

export function pushRequestPermission(): Promise<PermissionResponse> {
  return guarded<PermissionResponse>('plugin:push|request_permission', PHONE);
}

export function pushGetToken(): Promise<PushTokenRecord> {
  return guarded<PushTokenRecord>('plugin:push|get_token', PHONE);
}

export function pushTakePendingLink(): Promise<PushPendingLinkRecord> {
  return guarded<PushPendingLinkRecord>('plugin:push|take_pending_link', PHONE);
}

/** The link in a tapped-notification record, or null when it names no ticket. */
export function toPushLink(record: unknown): PushLink | null {
  if (!record || typeof record !== 'object') return null;
  const r = record as Record<string, unknown>;
  if (typeof r.ticketId !== 'string' || r.ticketId === '') return null;
  const link: PushLink = { ticketId: r.ticketId };
  if (typeof r.organizationId === 'string') link.organizationId = r.organizationId;
  if (typeof r.notificationId === 'string') link.notificationId = r.notificationId;
  return link;
}

/** Calls `handler` for each notification the user taps while the app runs. */
export async function onNotificationTapped(handler: (link: PushLink) => void): Promise<ServiceListener> {
  requirePlatform('the push listener', PHONE);
  return addServiceListener<unknown>('push', 'notificationTapped', (record) => {
    const link = toPushLink(record);
    if (link) handler(link);
  });
}

// ── dialogs ────────────────────────────────────────────────────────────────

/** Bytes as base64 text, the form the host's save command takes them in. */
export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export interface SaveFilter {
  name: string;
  extensions: string[];
}

/**
 * Asks the user where to save a file (the host's native dialog, starting with
 * `fileName`) and has the host write `bytes` there. Answers the chosen path,
 * or null when the user cancelled.
 */
export async function dialogSave(fileName: string, bytes: Uint8Array, filter?: SaveFilter): Promise<string | null> {
  const answer = await guarded<unknown>('plugin:dialog|save', DESKTOP, {
    defaultPath: fileName,
    contents: toBase64(bytes),
    ...(filter ? { filters: [filter] } : {}),
  });
  return typeof answer === 'string' && answer !== '' ? answer : null;
}
