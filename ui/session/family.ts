// The base of every endpoint family: operations take the organization's
// nickname first, find its stored record, and call the request client with
// the record's server address.
import { apiFetch } from './client';
import { readBody, succeeded, type AnswerBody } from './envelope';
import { getOrganization } from './store';
import type { OrganizationRecord } from './wire';

/** The stored record of a nickname; throws "Organization not found" when there is none. */
export function organizationOf(nickname: string): OrganizationRecord {
  const record = getOrganization(nickname);
  if (!record) throw new Error('Organization not found');
  return record;
}

/** The record's server address followed by `path`. */
export function tenantUrl(record: OrganizationRecord, path: string): string {
  const base = String(record.server_url ?? '').replace(/\/+$/, '');
  return `${base}${path.startsWith('/') ? path : `/${path}`}`;
}

export type QueryValue = string | number | boolean | null | undefined;
export type Query = string | URLSearchParams | Record<string, QueryValue | QueryValue[]>;

/** Query parameters as text; null and undefined values are left out. */
export function queryString(query: Query | undefined): string {
  if (query === undefined) return '';
  if (typeof query === 'string') return query.replace(/^\?/, '');
  if (query instanceof URLSearchParams) return query.toString();
  const p = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    for (const v of Array.isArray(value) ? value : [value]) {
      if (v !== undefined && v !== null) p.append(name, String(v));
    }
  }
  return p.toString();
}

export interface RequestOptions {
  signal?: AbortSignal;
  headers?: HeadersInit;
}

export interface TenantCall extends RequestOptions {
  method?: string;
  /** A JSON value (sent as JSON), form data (sent as a multipart upload), or a prepared body. */
  body?: unknown;
  query?: Query;
  /**
   * Add the record's id as `organization_id` to the query (default true).
   * Families whose path carries the organization, or that take none, turn it off.
   */
  organizationParam?: boolean;
}

function encodeBody(body: unknown): BodyInit | undefined {
  if (body === undefined) return undefined;
  if (
    typeof body === 'string' ||
    (typeof FormData !== 'undefined' && body instanceof FormData) ||
    (typeof Blob !== 'undefined' && body instanceof Blob) ||
    body instanceof URLSearchParams ||
    body instanceof ArrayBuffer
  ) {
    return body as BodyInit;
  }
  return JSON.stringify(body);
}

/** Builds the URL of a tenant call on the nickname's server. */
export function tenantCallUrl(record: OrganizationRecord, path: string, call: TenantCall = {}): string {
  const params = new URLSearchParams(queryString(call.query));
  if (call.organizationParam !== false && !params.has('organization_id')) params.set('organization_id', String(record.id));
  const q = params.toString();
  const url = tenantUrl(record, path);
  return q ? `${url}${url.includes('?') ? '&' : '?'}${q}` : url;
}

/** Sends a call on the nickname's tenant server through the request client; answers the response. */
export async function tenantFetch(nickname: string, path: string, call: TenantCall = {}): Promise<Response> {
  const record = organizationOf(nickname);
  return apiFetch(tenantCallUrl(record, path, call), {
    method: call.method ?? 'GET',
    body: encodeBody(call.body),
    headers: call.headers,
    signal: call.signal,
  });
}

/** A tenant answer: status and the parsed envelope (an empty object when the body was not JSON). */
export interface TenantAnswer<T = unknown> {
  ok: boolean;
  status: number;
  body: AnswerBody<T>;
  /** 2xx and the envelope does not say `success: false`. */
  success: boolean;
}

/** A tenant answer with its body already read by the family's reader, so screens never read raw bodies. */
export interface ReadAnswer<T> extends TenantAnswer {
  /** What the reader made of the body; read on failures too, so it is never missing. */
  value: T;
}

/** The answer of `pending` with `value` read from its body. */
export async function readAnswer<T>(pending: Promise<TenantAnswer>, read: (body: AnswerBody) => T): Promise<ReadAnswer<T>> {
  const answer = await pending;
  return { ...answer, value: read(answer.body) };
}

/** Sends a call and reads its envelope. */
export async function tenantRequest<T = unknown>(nickname: string, path: string, call: TenantCall = {}): Promise<TenantAnswer<T>> {
  const res = await tenantFetch(nickname, path, call);
  const body = await readBody<T>(res);
  return { ok: res.ok, status: res.status, body, success: succeeded(res, body) };
}
