import { describe, expect, it } from 'vitest';
import { reconnectDelay } from './reconnect';

describe('reconnect back-off', () => {
  it.each([
    [0, 500, 1000],
    [1, 1000, 2000],
    [2, 2000, 4000],
    [3, 4000, 8000],
    [4, 8000, 16000],
    [5, 15000, 30000],
    [9, 15000, 30000],
  ])('step %i waits between %i and %i ms', (step, low, high) => {
    expect(reconnectDelay(step, () => 0)).toBe(low);
    expect(reconnectDelay(step, () => 0.999999)).toBeLessThan(high);
    expect(reconnectDelay(step, () => 0.999999)).toBeGreaterThan(high - 1);
  });

  it('is half the cap plus the random share of the other half', () => {
    expect([reconnectDelay(0, () => 1), reconnectDelay(3, () => 0.5), reconnectDelay(10, () => 1)]).toEqual([1000, 6000, 30000]);
  });
});
