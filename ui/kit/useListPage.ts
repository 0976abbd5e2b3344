import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from 'react';
import { useSearchParams } from 'react-router';
import { messageOf } from '../session/envelope';
import { askConfirm } from '../shell/confirm';
import { pageFromParam } from './Pagination';

/** One page of a list as its reader finds it in an answer. */
export interface ListRows<T> {
  items: T[];
  total: number;
  pages: number;
}

export type ListState<T> = { kind: 'loading' } | { kind: 'error'; message: string } | ({ kind: 'ready' } & ListRows<T>);

/** An answer of an endpoint family, as far as a list page reads it. */
export interface ListAnswer {
  success: boolean;
  status: number;
  body: unknown;
}

export interface ListSearchOptions {
  /** The text is written to the address as `q` and handed to `fetch`; without it, Enter only starts again from page 1. */
  inAddress?: boolean;
  /** Typing searches after this pause; 0 writes every keystroke at once. Without it only Enter searches. */
  delayMs?: number;
  /** Enter restarts the pause instead of searching at once. */
  enterWaits?: boolean;
  /** `q` is written trimmed; otherwise as typed (blank text always removes it). */
  trim?: boolean;
  /** A search rewrites the address in place instead of adding a history entry. */
  replace?: boolean;
}

export interface ListDeleteOptions<T> {
  /** The confirmation question. */
  question: string;
  call: (item: T) => Promise<ListAnswer>;
  /** Said when the answer refuses without a message of its own. */
  failed: string;
  /** The text of a thrown failure; the error's own text or `failed` unless given. */
  thrown?: (error: unknown) => string;
  /** Tells the user (or the console) about a failure; `cause` is the thrown error, if any. */
  report: (message: string, cause?: unknown) => void;
}

export interface ListPageOptions<T> {
  /** What besides page, search and reloads makes a different request: the nickname, a filter. */
  scope: string;
  /** Where the page number lives: in the address as `page`, in the screen's own state, or nowhere (one page). */
  paging?: 'address' | 'state' | 'none';
  /** Page changes rewrite the address in place instead of adding a history entry. */
  replacePage?: boolean;
  fetch: (at: { page: number; q: string }, signal: AbortSignal) => Promise<ListAnswer>;
  read: (body: unknown) => ListRows<T>;
  /** Shown when the answer refuses without a message of its own. */
  failed: string;
  /** The text of a thrown failure; the error's own text or `failed` unless given. */
  thrown?: (error: unknown) => string;
  /** A 404 answer means there are no rows yet. */
  emptyOn404?: boolean;
  /** An empty page past the last one (its last row was deleted) shows the page that now is last. */
  toLastPage?: boolean;
  /** A failed load reads as an empty list; its text goes here instead of to the screen. */
  quiet?: (message: string) => void;
  search?: ListSearchOptions;
  remove?: ListDeleteOptions<T>;
}

export interface ListPage<T> {
  state: ListState<T>;
  page: number;
  /** The search text the rows were asked for. */
  q: string;
  /** The rows, total and page count once ready; empty, 0 and 1 before. */
  items: T[];
  total: number;
  pages: number;
  /** The page count of the latest answer, kept while the next page loads (1 after a failure). */
  lastPages: number;
  reload: () => void;
  goToPage: (page: number) => void;
  /** Props for the search box. */
  searchBox: { value: string; onChange: (event: ChangeEvent<HTMLInputElement>) => void; onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void };
  /** Asks, deletes and reloads; a refusal is reported and the list stays. */
  remove: (item: T) => Promise<void>;
}

const thrownText = (fallback: string) => (error: unknown) => (error instanceof Error && error.message ? error.message : fallback);
const isAbort = (error: unknown) => typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
const NOTHING: ListRows<never> = { items: [], total: 0, pages: 1 };

type SetParams = ReturnType<typeof useSearchParams>[1];

/** Changes the address's query from what it is when the change runs, not when it was asked for. */
function rewrite(setParams: SetParams, change: (next: URLSearchParams) => void, replace = false) {
  setParams(
    (prev) => {
      const next = new URLSearchParams(prev);
      change(next);
      return next;
    },
    replace ? { replace: true } : undefined,
  );
}

/**
 * The state machine every list screen shares: one request per page, search and reload, the
 * superseded one aborted; each answer kept with the request it belongs to, so anything older
 * reads as loading; page and search in the address; confirm, delete and reload.
 */
export function useListPage<T>(options: ListPageOptions<T>): ListPage<T> {
  const { scope, paging = 'address', search = {} } = options;
  const [params, setParams] = useSearchParams();
  const [statePage, setStatePage] = useState(1);
  const page = paging === 'address' ? pageFromParam(params.get('page')) : paging === 'state' ? statePage : 1;
  const q = search.inAddress ? (params.get('q') ?? '') : '';
  const immediate = search.delayMs === 0;
  const [typed, setTyped] = useState(q);
  const [reloads, setReloads] = useState(0);
  const [result, setResult] = useState<{ key: string; state: ListState<T> }>({ key: '', state: { kind: 'loading' } });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // The options and the address setter change identity on every render; loading must follow only the key.
  const latest = useRef({ options, setParams, page, q });
  useEffect(() => {
    latest.current = { options, setParams, page, q };
  });

  const key = `${scope}\u0000${page}\u0000${q}\u0000${reloads}`;
  const state: ListState<T> = result.key === key ? result.state : { kind: 'loading' };
  const reload = useCallback(() => setReloads((n) => n + 1), []);

  useEffect(() => {
    const controller = new AbortController();
    const { options: o } = latest.current;
    const k = `${scope}\u0000${page}\u0000${q}\u0000${reloads}`;
    const set = (s: ListState<T>) => setResult({ key: k, state: s });
    const fail = (message: string) => {
      if (!o.quiet) return set({ kind: 'error', message });
      o.quiet(message);
      set({ kind: 'ready', ...NOTHING });
    };
    o.fetch({ page, q }, controller.signal)
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (o.emptyOn404 && answer.status === 404) return set({ kind: 'ready', ...NOTHING });
        if (!answer.success) return fail(messageOf(answer.body) ?? o.failed);
        const rows = o.read(answer.body);
        if (o.toLastPage && rows.items.length === 0 && page > rows.pages) {
          rewrite(latest.current.setParams, (next) => next.set('page', String(rows.pages)), true);
          return;
        }
        set({ kind: 'ready', ...rows });
      })
      .catch((error: unknown) => {
        if (controller.signal.aborted || isAbort(error)) return;
        fail((o.thrown ?? thrownText(o.failed))(error));
      });
    return () => controller.abort();
  }, [scope, page, q, reloads]);

  useEffect(() => () => clearTimeout(timer.current), []);

  const ready = state.kind === 'ready' ? state : null;
  const pages = ready?.pages ?? 1;

  const goToPage = (p: number) => {
    if (p < 1 || p > pages || p === page) return;
    if (paging === 'state') setStatePage(p);
    else rewrite(latest.current.setParams, (next) => next.set('page', String(p)), options.replacePage);
  };

  const runSearch = (text: string) => {
    clearTimeout(timer.current);
    timer.current = undefined;
    const now = latest.current;
    const nextQ = !search.inAddress ? now.q : text.trim() === '' ? '' : search.trim ? text.trim() : text;
    if (paging === 'state') setStatePage(1);
    else
      rewrite(
        now.setParams,
        (next) => {
          next.set('page', '1');
          if (!search.inAddress) return;
          if (nextQ === '') next.delete('q');
          else next.set('q', nextQ);
        },
        search.replace,
      );
    // A new page or text is a new request of its own; the same ones are asked for again. Text
    // written at every keystroke only follows the address.
    if (!immediate && (paging === 'state' || (now.page === 1 && nextQ === now.q))) reload();
  };

  const searchLater = (text: string) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => runSearch(text), search.delayMs);
  };

  const searchBox = {
    // Written at every keystroke, the address holds the text itself.
    value: immediate ? q : typed,
    onChange: (event: ChangeEvent<HTMLInputElement>) => {
      const text = event.target.value;
      if (immediate) return runSearch(text);
      setTyped(text);
      if (search.delayMs !== undefined) searchLater(text);
    },
    onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key !== 'Enter' || immediate) return;
      event.preventDefault();
      if (search.enterWaits) searchLater(typed);
      else runSearch(typed);
    },
  };

  const remove = async (item: T) => {
    const d = options.remove;
    if (!d) return;
    if (!(await askConfirm(d.question, { confirmText: 'Delete', destructive: true }))) return;
    try {
      const answer = await d.call(item);
      if (answer.success) reload();
      else d.report(messageOf(answer.body) ?? d.failed);
    } catch (error) {
      d.report((d.thrown ?? thrownText(d.failed))(error), error);
    }
  };

  const lastPages = result.state.kind === 'ready' ? result.state.pages : 1;
  return { state, page, q, items: ready?.items ?? [], total: ready?.total ?? 0, pages, lastPages, reload, goToPage, searchBox, remove };
}
