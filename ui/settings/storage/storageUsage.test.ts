import { describe, expect, it } from 'vitest';
import { NO_TICKET, readStorage, ticketOf, usageLines } from './storageUsage';

const figures = (over: Record<string, unknown>) =>
  readStorage({
    used_bytes: 1024,
    limit_bytes: 2048,
    unlimited: false,
    used_percent: 50,
    remaining_bytes: 1024,
    is_over: false,
    file_count: 1,
    plan_name: 'Growth',
    base_mb: 5120,
    unsized_files: 0,
    largest_files: [],
    ...over,
  });

describe('storage figures', () => {
  it.each([
    ['half used', {}, { width: 50, tone: 'primary' }, '50.0% used', 'of 2 KB'],
    ['from 80 percent', { used_percent: 80 }, { width: 80, tone: 'amber' }, '80.0% used', 'of 2 KB'],
    ['over the allowance', { used_percent: 130, is_over: true }, { width: 100, tone: 'red' }, '130.0% used', 'of 2 KB'],
    ['unlimited', { unlimited: true }, null, '50.0% used', 'of unlimited'],
  ])('%s', (_, over, bar, percent, of) => {
    const l = usageLines(figures(over));
    expect(l.bar).toEqual(bar);
    expect(l.percent).toBe(percent);
    expect(l.of).toBe(of);
  });

  it.each([
    [1, '1 file on the Growth plan', '1 older attachment have'],
    [3, '3 files on the Growth plan', '3 older attachments have'],
  ])('counts %i file(s)', (n, files, unsized) => {
    const l = usageLines(figures({ file_count: n, unsized_files: n }));
    expect(l.files).toBe(files);
    expect(l.unsized).toContain(unsized);
    expect(usageLines(figures({ unsized_files: 0 })).unsized).toBeNull();
  });

  it('links a file to its ticket unless it belongs to none', () => {
    const f = { id: 'f', file_name: 'a', mime_type: 'x', created_at: '', size_bytes: 1 };
    expect(ticketOf({ ...f, ticket_id: 't-1' })).toBe('t-1');
    expect(ticketOf({ ...f, ticket_id: NO_TICKET })).toBeNull();
    expect(ticketOf({ ...f, ticket_id: '' })).toBeNull();
  });
});
