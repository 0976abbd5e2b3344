// Reading the servers' response envelope: { success, message, errors, data },
// lists as data.items with data.pagination.
import type { Envelope, Pagination } from './wire';
import { optionalNumber } from './read';

type Json = Record<string, unknown>;

/** A parsed answer: the envelope's members when the server sent them. */
export type AnswerBody<T = unknown> = Partial<Envelope<T>> & Json;

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * The body as JSON. A body that is not JSON (or is a bare value) reads as an
 * empty object; a bare list reads as `{ data: list }`, so `dataOf` and
 * `listItems` find it like a list under `data`.
 */
export async function readBody<T = unknown>(res: Response): Promise<AnswerBody<T>> {
  try {
    const text = await res.text();
    if (!text) return {} as AnswerBody<T>;
    const value: unknown = JSON.parse(text);
    if (Array.isArray(value)) return { data: value } as AnswerBody<T>;
    return isObject(value) ? (value as AnswerBody<T>) : ({} as AnswerBody<T>);
  } catch {
    return {} as AnswerBody<T>;
  }
}

/** The `data` member, or the body itself when it has none. */
export function dataOf<T = unknown>(body: unknown): T | undefined {
  if (isObject(body) && 'data' in body) return body.data as T;
  return body as T | undefined;
}

/**
 * The rows of a list answer: `data.items`, else `data` when it is the list
 * (with `pagination` beside it), else the body's own `items` or the body itself.
 */
export function listItems<T = unknown>(body: unknown): T[] {
  if (Array.isArray(body)) return body as T[];
  if (!isObject(body)) return [];
  const data = body.data;
  if (isObject(data) && Array.isArray(data.items)) return data.items as T[];
  if (Array.isArray(data)) return data as T[];
  if (Array.isArray(body.items)) return body.items as T[];
  return [];
}

/** The pagination of a list answer (`data.pagination`, else the body's own). */
export function listPagination(body: unknown): Partial<Pagination> | null {
  if (!isObject(body)) return null;
  const data = body.data;
  if (isObject(data) && isObject(data.pagination)) return data.pagination as Partial<Pagination>;
  if (isObject(body.pagination)) return body.pagination as Partial<Pagination>;
  return null;
}

function count(value: unknown): number | null {
  const n = optionalNumber(value);
  return n !== undefined && n >= 0 ? n : null;
}

/** The list's `total`; without one, the number of rows received. */
export function listTotal(body: unknown): number {
  return count(listPagination(body)?.total) ?? listItems(body).length;
}

/**
 * The number of pages: `totalPages`, else `total_pages`, else worked out from
 * `total` and `limit`; at least 1.
 */
export function listTotalPages(body: unknown, limit?: number): number {
  const p = listPagination(body);
  const given = count(p?.totalPages) ?? count(p?.total_pages);
  if (given !== null) return Math.max(1, Math.floor(given));
  const total = count(p?.total);
  const per = count(p?.limit) ?? (limit && limit > 0 ? limit : null);
  if (total !== null && per) return Math.max(1, Math.ceil(total / per));
  return 1;
}

/** The answer's `message` when it is a non-empty text. */
export function messageOf(body: unknown): string | null {
  return isObject(body) && typeof body.message === 'string' && body.message.trim() !== '' ? body.message : null;
}

/** A 2xx answer whose envelope does not say `success: false`. */
export function succeeded(res: { ok: boolean }, body: unknown): boolean {
  return res.ok && !(isObject(body) && body.success === false);
}
