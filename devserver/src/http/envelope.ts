// Response envelope shared by every JSON answer: { success, message, data } or
// { success: false, message, errors? }.
import type { Pagination as WirePagination } from '../../../ui/session/wire';

export class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

export interface Reply {
  status: number;
  headers?: Record<string, string | string[]>;
  /** JSON value to send (serialised with content type application/json). */
  json?: unknown;
  /** HTML document. */
  html?: string;
  /** Raw bytes with their content type. */
  body?: Buffer;
  contentType?: string;
}

export function ok(data?: unknown, message = 'OK', status = 200): Reply {
  return { status, json: data === undefined ? { success: true, message } : { success: true, message, data } };
}

export function created(data?: unknown, message = 'Created'): Reply {
  return ok(data, message, 201);
}

export function json(status: number, value: unknown): Reply {
  return { status, json: value };
}

export function failure(status: number, message: string, extra: Record<string, unknown> = {}): Reply {
  return { status, json: { success: false, message, ...extra } };
}

export const badRequest = (message: string, extra?: Record<string, unknown>) => new HttpError(400, message, extra);
export const unauthorized = (message = 'Authentication required') => new HttpError(401, message);
export const forbidden = (message = 'You do not have permission to do this') => new HttpError(403, message);
export const notFound = (message = 'Not found') => new HttpError(404, message);
export const conflict = (message: string) => new HttpError(409, message);

export type Pagination = Required<WirePagination>;

export function pagination(page: number, limit: number, total: number): Pagination {
  const pages = Math.max(1, Math.ceil(total / limit));
  return { page, limit, total, totalPages: pages, total_pages: pages };
}

export function pageOf<T>(items: T[], page: number, limit: number, total: number) {
  return { items, pagination: pagination(page, limit, total) };
}
