import { describe, expect, it } from 'vitest';
import { formatBytes } from './format';

describe('formatBytes', () => {
  it.each([
    [-1, '—'],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [512 * 1024, '512 KB'],
    [1023.6 * 1024, '1024 KB'],
    [1.5 * 1024 ** 2, '1.5 MB'],
    [12 * 1024 ** 2, '12 MB'],
    [9.96 * 1024 ** 3, '10.0 GB'],
    [3 * 1024 ** 5, '3072 TB'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
