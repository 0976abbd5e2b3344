import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TenantAnswer } from '../../session';
import type { TicketReportOptions } from '../../tickets/ticketsService';
import { LOAD_FAILED, REFRESH_DELAY_MS, ReportLoader } from './loader';

interface Pending {
  options: TicketReportOptions;
  signal: AbortSignal;
  resolve: (a: TenantAnswer) => void;
}

function harness() {
  const calls: Pending[] = [];
  const loader = new ReportLoader((options, signal) => new Promise((resolve) => calls.push({ options, signal, resolve })));
  return { loader, calls };
}

const ok = (ids: string[], totalPages: number): TenantAnswer => ({
  ok: true,
  status: 200,
  success: true,
  body: { success: true, data: { items: ids.map((id) => ({ id })), pagination: { totalPages } } },
});
const refused = (message?: string): TenantAnswer => ({ ok: false, status: 500, success: false, body: { success: false, message } });
const ids = (l: ReportLoader) => l.getSnapshot().tickets.map((t) => t.id);
const flush = () => new Promise((r) => setTimeout(r, 0));
const query = (page: number): TicketReportOptions => ({ page, limit: 200, filter_type: 'all' });

afterEach(() => vi.useRealTimers());

describe('report loading', () => {
  it('shows page 1 at once, then fetches pages 2 and 3 together and appends them in page order', async () => {
    const { loader, calls } = harness();
    const done = loader.load(query);
    expect(loader.getSnapshot()).toMatchObject({ loading: true, tickets: [] });
    calls[0].resolve(ok(['a'], 3));
    await flush();
    expect(loader.getSnapshot()).toMatchObject({ loading: false, loadingMore: true });
    expect(ids(loader)).toEqual(['a']);
    expect(calls.map((c) => c.options.page)).toEqual([1, 2, 3]);
    calls[2].resolve(ok(['c'], 3));
    calls[1].resolve(ok(['b'], 3));
    await done;
    expect(ids(loader)).toEqual(['a', 'b', 'c']);
    expect(loader.getSnapshot()).toMatchObject({ loadingMore: false, loads: 1 });
  });

  it.each([
    ['page 1 refused with a message', [refused('No access')], 'No access'],
    ['page 1 refused without one', [refused()], LOAD_FAILED],
    ['a later page refused', [ok(['a'], 2), refused('Page broke')], 'Page broke'],
    ['a later page refused without a message', [ok(['a'], 2), refused()], 'Failed'],
  ])('%s empties the list and shows the error', async (_, answers, message) => {
    const { loader, calls } = harness();
    const done = loader.load(query);
    for (let i = 0; i < answers.length; i++) {
      await flush();
      calls[i].resolve(answers[i]);
    }
    await done;
    expect(loader.getSnapshot()).toMatchObject({ tickets: [], loading: false, error: message });
  });

  it('aborts an older load when a newer one starts, and ignores its answer', async () => {
    const { loader, calls } = harness();
    const first = loader.load(query);
    const second = loader.load(query);
    expect(calls[0].signal.aborted).toBe(true);
    calls[0].resolve(ok(['old'], 1));
    calls[1].resolve(ok(['new'], 1));
    await Promise.all([first, second]);
    expect(ids(loader)).toEqual(['new']);
  });

  it('coalesces a burst of live refreshes into one quiet reload that keeps the list meanwhile', async () => {
    vi.useFakeTimers();
    const { loader, calls } = harness();
    const done = loader.load(query);
    calls[0].resolve(ok(['a'], 1));
    await done;
    for (let i = 0; i < 5; i++) loader.scheduleRefresh();
    await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS);
    expect(calls).toHaveLength(2);
    expect(loader.getSnapshot()).toMatchObject({ loading: false, tickets: [{ id: 'a' }] });
    calls[1].resolve(ok(['a', 'b'], 1));
    await vi.advanceTimersByTimeAsync(0);
    expect(ids(loader)).toEqual(['a', 'b']);
  });

  it('drops the unread mark of a ticket read elsewhere', async () => {
    const { loader, calls } = harness();
    const done = loader.load(query);
    calls[0].resolve({ ...ok([], 1), body: { success: true, data: { items: [{ id: 'a', unread_count: 3 }], pagination: { totalPages: 1 } } } });
    await done;
    loader.markRead('a');
    expect(loader.getSnapshot().tickets[0].unread_count).toBe(0);
  });
});
