import { describe, expect, it } from 'vitest';
import { meterState } from './storageMeter';

const MB = 1024 * 1024;

describe('storage meter', () => {
  it('stays hidden for an unlimited workspace or an unreadable answer', () => {
    expect(meterState({ unlimited: true, used_percent: 50 })).toBeNull();
    expect(meterState({ used_percent: 50 })).toBeNull();
    expect(meterState(null)).toBeNull();
  });

  it.each([
    [{ unlimited: false, used_percent: 79.4, remaining_bytes: 12 * MB }, 'grey', '12 MB left', 79],
    [{ unlimited: false, used_percent: 80, remaining_bytes: 1.5 * MB }, 'amber', '1.5 MB left', 80],
    [{ unlimited: false, used_percent: 130, is_over: true, remaining_bytes: 0 }, 'red', 'Full', 100],
    [{ unlimited: false, used_percent: -5, remaining_bytes: 512 * 1024 }, 'grey', '512 KB left', 0],
  ])('%j is %s with "%s"', (usage, tone, caption, rounded) => {
    const state = meterState(usage)!;
    expect(state.tone).toBe(tone);
    expect(state.caption).toBe(caption);
    expect(state.rounded).toBe(rounded);
  });

  it('names its state for assistive technology and in its tooltip', () => {
    expect(meterState({ unlimited: false, used_percent: 20, remaining_bytes: 12 * MB, used_bytes: 3 * MB, limit_bytes: 15 * MB })).toMatchObject({
      label: 'Storage: 12 MB remaining',
      tooltip: '3.0 MB of 15 MB used',
    });
    expect(meterState({ unlimited: false, used_percent: 101, is_over: true })?.label).toBe('Storage: over limit');
  });
});
