// Everything the servers share inside the one process.
import type { Clock } from './clock';
import type { Limits } from './http/rateLimit';
import type { Store } from './db/store';
import type { Secrets } from './secrets';

export interface Settings {
  host: string;
  appId: string;
  clientId: string;
  demoPassword: string;
  testMode: boolean;
  /** The version the update manifest offers when no manifest file is present. */
  version: string;
  dataDir: string | null;
  allowedOrigins: ReadonlySet<string>;
  redirectUris: ReadonlySet<string>;
  /** The most file bytes one upload through the server may carry (500 MB unless set). */
  maxUploadBytes?: number;
  /** The messaging channel's configuration as given (missing members take development defaults). */
  whatsapp: import('./whatsapp/config').WhatsAppOverrides;
  /** Usernames of the platform administrators (they manage the shared messaging webhook). */
  platformAdmins: ReadonlySet<string>;
  limits: Limits;
}

export interface HubEvent {
  type: string;
  data: Record<string, unknown>;
}

export interface HubApi {
  /** Sends an event to every socket of the organization (or only to the given users). */
  publish(orgId: string, event: HubEvent, onlyUserIds?: string[]): void;
  closeAll(code?: number, reason?: string): void;
  closeUser(userId: string, code?: number, reason?: string): void;
  /** Closes every socket whose token, membership or right has ended since it opened. */
  recheck(): void;
  count(): number;
  /** Whether the user has a hub socket open for the organization. */
  online(orgId: string, userId: string): boolean;
}

/** Token lifetimes (tests shorten them) and what the refresh endpoint has seen. */
export interface TokenState {
  accessTtlS: number;
  orgTtlS: number;
  /** Requests to "/api/auth/refresh" since start or the last reset, and how many were refused. */
  refreshes: number;
  refused: number;
}

export interface Ctx {
  tokens: TokenState;
  store: Store;
  clock: Clock;
  secrets: Secrets;
  settings: Settings;
  hub: HubApi;
  /** Base URL of the authentication server (known once it listens). */
  authUrl(): string;
  /** Base URL of tenant server i. */
  tenantUrl(index: number): string;
  tenantCount(): number;
  log(line: string): void;
}
