import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { confirmState } from '../shell/confirm';
import { useListPage, type ListAnswer, type ListPage, type ListPageOptions, type ListRows } from './useListPage';

type Row = { id: string };

const rowsAnswer = (ids: string[], total = ids.length, pages = 1): ListAnswer => ({
  success: true,
  status: 200,
  body: { data: { items: ids.map((id) => ({ id })), total, pages } },
});
const refusal = (status: number, message?: string): ListAnswer => ({ success: false, status, body: message ? { message } : {} });
const read = (body: unknown): ListRows<Row> => (body as { data: ListRows<Row> }).data;

interface Call {
  page: number;
  q: string;
  signal: AbortSignal;
}

/** Renders the hook under a memory router; `answer` decides each request's outcome. */
function harness(answer: (call: Call) => Promise<ListAnswer>, options: Partial<ListPageOptions<Row>> = {}, path = '/list') {
  const calls: Call[] = [];
  const view: { current?: ListPage<Row> } = {};
  function Probe() {
    const list = useListPage<Row>({
      scope: 'acme',
      fetch: (at, signal) => {
        const call = { ...at, signal };
        calls.push(call);
        return answer(call);
      },
      read,
      failed: 'Failed',
      ...options,
    });
    view.current = list;
    return <input aria-label="Search" {...list.searchBox} />;
  }
  const router = createMemoryRouter([{ path: '/list', Component: Probe }], { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return { router, calls, list: () => view.current!, box: () => screen.getByRole('textbox', { name: 'Search' }) as HTMLInputElement };
}

const settled = async (list: () => ListPage<Row>) => {
  await waitFor(() => expect(list().state.kind).not.toBe('loading'));
  return list().state;
};

afterEach(() => {
  confirmState.getState().resolve?.(false);
  vi.useRealTimers();
});

describe('useListPage loading', () => {
  it.each<[string, () => Promise<ListAnswer>, Partial<ListPageOptions<Row>>, unknown]>([
    ['rows, total and pages', async () => rowsAnswer(['a', 'b'], 12, 2), {}, { kind: 'ready', items: [{ id: 'a' }, { id: 'b' }], total: 12, pages: 2 }],
    ['the server message of a refusal', async () => refusal(500, 'Database down'), {}, { kind: 'error', message: 'Database down' }],
    [
      'the fallback of a refusal without one',
      async () => refusal(500),
      { failed: 'Failed to fetch things' },
      { kind: 'error', message: 'Failed to fetch things' },
    ],
    ['a 404 as an error by default', async () => refusal(404, 'none'), {}, { kind: 'error', message: 'none' }],
    ['a 404 as no rows when asked', async () => refusal(404, 'none'), { emptyOn404: true }, { kind: 'ready', items: [], total: 0, pages: 1 }],
    ['a thrown failure in its own words', () => Promise.reject(new TypeError('Failed to fetch')), {}, { kind: 'error', message: 'Failed to fetch' }],
    [
      'a thrown failure in the screen words',
      () => Promise.reject(new TypeError('Failed to fetch')),
      { thrown: () => 'Network error' },
      { kind: 'error', message: 'Network error' },
    ],
  ])('shows %s', async (_what, answer, options, expected) => {
    const h = harness(answer, options);
    expect(h.list().state).toEqual({ kind: 'loading' });
    expect(await settled(h.list)).toEqual(expected);
  });

  it('reads a quiet failure as an empty list and hands its text over', async () => {
    const quiet = vi.fn();
    const h = harness(async () => refusal(500, 'Database down'), { quiet });
    expect(await settled(h.list)).toEqual({ kind: 'ready', items: [], total: 0, pages: 1 });
    expect(quiet).toHaveBeenCalledWith('Database down');
  });

  it('aborts the superseded request and never shows its late answer', async () => {
    let first!: (a: ListAnswer) => void;
    let asked = 0;
    const h = harness(() => (++asked === 1 ? new Promise((resolve) => (first = resolve)) : Promise.resolve(rowsAnswer(['new']))));
    await waitFor(() => expect(h.calls).toHaveLength(1));
    act(() => h.list().reload());
    expect(await settled(h.list)).toMatchObject({ kind: 'ready', items: [{ id: 'new' }] });
    expect(h.calls[0].signal.aborted).toBe(true);
    await act(async () => first(rowsAnswer(['old'])));
    expect(h.list().items).toEqual([{ id: 'new' }]);
  });

  it('starts on the page of the address and shows the last page when the asked one has emptied', async () => {
    const h = harness(async ({ page }) => (page === 3 ? rowsAnswer([], 20, 2) : rowsAnswer(['x'], 20, 2)), { toLastPage: true }, '/list?page=3');
    await waitFor(() => expect(h.router.state.location.search).toBe('?page=2'));
    expect(h.router.state.historyAction).toBe('REPLACE');
    expect(await settled(h.list)).toMatchObject({ kind: 'ready', items: [{ id: 'x' }] });
    expect(h.calls.map((c) => c.page)).toEqual([3, 2]);
  });
});

describe('useListPage paging', () => {
  it.each<[string, Partial<ListPageOptions<Row>>, string, string]>([
    ['in the address as a new entry', {}, '?page=2', 'PUSH'],
    ['in the address in place', { replacePage: true }, '?page=2', 'REPLACE'],
    ['in the screen state', { paging: 'state' }, '', 'POP'],
  ])('keeps the page %s', async (_what, options, search, action) => {
    const h = harness(async () => rowsAnswer(['a'], 30, 3), options);
    await settled(h.list);
    act(() => h.list().goToPage(2));
    await waitFor(() => expect(h.list().page).toBe(2));
    expect(h.router.state.location.search).toBe(search);
    expect(h.router.state.historyAction).toBe(action);
    await waitFor(() => expect(h.calls.map((c) => c.page)).toEqual([1, 2]));
  });

  it('keeps the last page count while the next page loads, and 1 after a failure', async () => {
    const h = harness(({ page }) =>
      page === 1 ? Promise.resolve(rowsAnswer(['a'], 30, 3)) : page === 2 ? new Promise(() => {}) : Promise.resolve(refusal(500)),
    );
    await settled(h.list);
    act(() => h.list().goToPage(2));
    await waitFor(() => expect(h.list().page).toBe(2));
    expect(h.list()).toMatchObject({ state: { kind: 'loading' }, pages: 1, lastPages: 3 });
    await act(() => h.router.navigate('/list?page=3'));
    await settled(h.list);
    expect(h.list()).toMatchObject({ state: { kind: 'error' }, lastPages: 1 });
  });

  it.each([[0], [4], [1]])('does nothing for page %i of three on page 1', async (target) => {
    const h = harness(async () => rowsAnswer(['a'], 30, 3));
    await settled(h.list);
    act(() => h.list().goToPage(target));
    expect(h.router.state.location.search).toBe('');
    expect(h.calls).toHaveLength(1);
  });
});

describe('useListPage search', () => {
  it.each<[string, Partial<ListPageOptions<Row>>['search'], string, string, string]>([
    ['without the text, back on page 1', {}, ' ann ', '?page=1&q=old', ''],
    ['trimmed, as a new entry', { inAddress: true, trim: true }, ' ann ', '?page=1&q=ann', 'ann'],
    ['as typed, in place', { inAddress: true, replace: true }, ' ann ', '?page=1&q=+ann+', ' ann '],
    ['blank, dropping q', { inAddress: true, trim: true }, '   ', '?page=1', ''],
  ])('searches on Enter %s', async (_what, search, text, address, q) => {
    const h = harness(async () => rowsAnswer(['a'], 30, 3), { search }, '/list?page=2&q=old');
    await settled(h.list);
    fireEvent.change(h.box(), { target: { value: text } });
    expect(h.calls).toHaveLength(1);
    fireEvent.keyDown(h.box(), { key: 'Enter' });
    await waitFor(() => expect(h.calls).toHaveLength(2));
    expect(h.router.state.location.search).toBe(address);
    expect(h.calls[1]).toMatchObject({ page: 1, q });
  });

  it.each<[string, Partial<ListPageOptions<Row>>['search']]>([
    ['with the text', { inAddress: true, trim: true }],
    ['without the text', {}],
  ])('asks again on Enter %s when neither page nor text change', async (_what, search) => {
    const h = harness(async () => rowsAnswer(['a']), { search }, '/list?page=1&q=old');
    await settled(h.list);
    fireEvent.change(h.box(), { target: { value: 'old' } });
    fireEvent.keyDown(h.box(), { key: 'Enter' });
    await waitFor(() => expect(h.calls).toHaveLength(2));
    expect(h.calls[1]).toMatchObject({ page: 1, q: h.calls[0].q });
  });

  it.each<[string, Partial<ListPageOptions<Row>>['search'], boolean]>([
    ['Enter searches at once', { inAddress: true, trim: true, delayMs: 400 }, false],
    ['Enter waits as typing does', { inAddress: true, delayMs: 400, enterWaits: true }, true],
  ])('searches after the pause in typing; %s', async (_what, search, enterWaits) => {
    vi.useFakeTimers();
    const h = harness(async () => rowsAnswer(['a']), { search });
    await act(async () => {});
    fireEvent.change(h.box(), { target: { value: 'an' } });
    await act(async () => vi.advanceTimersByTime(300));
    fireEvent.change(h.box(), { target: { value: 'ann' } });
    await act(async () => vi.advanceTimersByTime(300));
    expect(h.calls).toHaveLength(1);
    fireEvent.keyDown(h.box(), { key: 'Enter' });
    await act(async () => {});
    expect(h.calls).toHaveLength(enterWaits ? 1 : 2);
    await act(async () => vi.advanceTimersByTime(400));
    // One search for the text, whichever way it started.
    expect(h.calls.map((c) => c.q)).toEqual(['', 'ann']);
    expect(h.router.state.location.search).toBe('?page=1&q=ann');
  });

  it('writes every keystroke at once when there is no pause, and the box follows the address', async () => {
    const h = harness(async () => rowsAnswer(['a']), { search: { inAddress: true, delayMs: 0, replace: true } }, '/list?q=x');
    await settled(h.list);
    expect(h.box().value).toBe('x');
    fireEvent.change(h.box(), { target: { value: 'xy' } });
    await waitFor(() => expect(h.calls.map((c) => c.q)).toEqual(['x', 'xy']));
    expect(h.router.state.historyAction).toBe('REPLACE');
    await act(() => h.router.navigate('/list?page=1'));
    expect(h.box().value).toBe('');
    fireEvent.keyDown(h.box(), { key: 'Enter' });
    await waitFor(() => expect(h.calls).toHaveLength(3));
    await act(async () => {});
    expect(h.calls).toHaveLength(3);
  });
});

describe('useListPage delete', () => {
  const answerConfirm = (yes: boolean) => act(async () => confirmState.getState().resolve?.(yes));

  it.each<[string, boolean, () => Promise<ListAnswer>, number, [string, unknown?] | null]>([
    ['declined: nothing is sent', false, async () => ({ success: true, status: 200, body: {} }), 0, null],
    ['done: the list reloads', true, async () => ({ success: true, status: 200, body: {} }), 1, null],
    ['refused: its message is reported', true, async () => refusal(403, 'Not allowed'), 1, ['Not allowed']],
    ['refused without a message: the fallback', true, async () => refusal(500), 1, ['Delete failed']],
    ['thrown: the error text', true, () => Promise.reject(new TypeError('Failed to fetch')), 1, ['Failed to fetch', expect.any(TypeError)]],
  ])('asks first; %s', async (_what, yes, answer, deletes, reported) => {
    const call = vi.fn(answer);
    const report = vi.fn();
    const h = harness(async () => rowsAnswer(['a', 'b']), { remove: { question: 'Delete this row?', call, failed: 'Delete failed', report } });
    await settled(h.list);
    let done!: Promise<void>;
    act(() => {
      done = h.list().remove({ id: 'b' });
    });
    expect(confirmState.getState()).toMatchObject({ open: true, message: 'Delete this row?', confirmText: 'Delete', destructive: true });
    await answerConfirm(yes);
    await act(() => done);
    expect(call).toHaveBeenCalledTimes(deletes);
    if (deletes) expect(call).toHaveBeenCalledWith({ id: 'b' });
    const reloaded = yes && reported === null;
    await waitFor(() => expect(h.calls).toHaveLength(reloaded ? 2 : 1));
    if (reported) expect(report).toHaveBeenCalledWith(...reported);
    else expect(report).not.toHaveBeenCalled();
    expect(h.list().state.kind).toBe('ready');
  });
});
