// Wire types of the session: what the authentication server and the tenant
// servers send and what the interface keeps of it. devserver imports these so
// both sides agree; keep this file free of browser code and of imports.

/** One organization of the user's directory, cached per nickname. */
export interface OrganizationRecord {
  /** Sent as `organization_id` on every tenant request. */
  id: string;
  name: string;
  /** First path segment of every workspace route. */
  nick_name: string;
  /** Base URL of the organization's tenant server. */
  server_url: string;
  logo_url?: string | null;
  /** The directory may send more members; they are kept as they are. */
  [member: string]: unknown;
}

/** The signed-in user's profile, as kept under `user`. */
export interface UserRecord {
  id: string;
  first_name: string;
  last_name: string;
  username: string;
  email: string;
  avatar_url?: string | null;
}

/** Page information of a list answer; some endpoints send `total_pages` instead of `totalPages`. */
export interface Pagination {
  page: number;
  limit?: number;
  total: number;
  totalPages?: number;
  total_pages?: number;
}

/** A list payload: `data.items` with `data.pagination`. */
export interface ListPage<T> {
  items: T[];
  pagination: Pagination;
}

/** The 422 shape of field errors (integration rules). */
export interface FieldErrors {
  fields: Record<string, string>;
}

/** Response envelope of the tenant and authentication servers alike. */
export interface Envelope<T = unknown> {
  success: boolean;
  message?: string;
  /** Usually a text; `{ fields }` on 422 answers of the integration-rules endpoint. */
  errors?: string | FieldErrors | unknown;
  data?: T;
}

/** Claims of the access token that the interface reads. */
export interface AccessTokenClaims {
  user_id?: string;
  id?: string;
  sub?: string;
  username?: string;
  name?: string;
  email?: string;
  role?: string;
  exp?: number;
  iat?: number;
  [claim: string]: unknown;
}

/** Claims of an organization token: the access token's plus the organization. */
export interface OrganizationTokenClaims extends AccessTokenClaims {
  org_id?: string;
}

/** Body of a successful "/api/auth/refresh" or "/oauth/token" answer. */
export interface TokenPairResponse {
  access_token: string;
  refresh_token: string;
  token_type?: string;
  expires_in?: number;
}

/** Body of "/api/auth/refresh" requests. */
export interface RefreshRequest {
  refresh_token: string;
}

/** Body of a 2xx "/api/auth/validate-user-details" answer: the organization token. */
export interface ValidateUserDetailsResponse {
  token: string;
  [member: string]: unknown;
}

/** One permission of the current user. */
export interface PermissionEntry {
  resource: string;
  action: string;
}

/** `data` of "/api/permissions/me": owners are allowed everything. */
export interface PermissionsRecord {
  permissions: PermissionEntry[];
  is_owner: boolean;
}
