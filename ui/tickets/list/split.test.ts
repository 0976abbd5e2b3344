import { describe, expect, it } from 'vitest';
import { clampListWidth, DEFAULT_LIST_WIDTH, keyedListWidth, readListWidth, SPLIT_KEY } from './split';

const store = (v: string | null) => ({ getItem: (k: string) => (k === SPLIT_KEY ? v : null) });

describe('the list split', () => {
  it.each([
    [500, 1200, 500],
    [100, 1200, 360],
    [1000, 1200, 720],
    [700, 700, 360],
    [900, 0, 900],
  ])('a list of %i px in %i px is %i px wide', (w, total, shown) => expect(clampListWidth(w, total)).toBe(shown));

  it.each([
    [null, DEFAULT_LIST_WIDTH],
    ['640', 640],
    ['nonsense', DEFAULT_LIST_WIDTH],
    ['-4', DEFAULT_LIST_WIDTH],
    ['12', 360],
  ])('a stored %j reads %i', (raw, shown) => expect(readListWidth(store(raw))).toBe(shown));

  it.each([
    ['ArrowLeft', 528],
    ['ArrowRight', 592],
    ['Home', 360],
    ['End', 720],
    ['a', null],
  ])('%s from 560 in 1200 gives %j', (key, shown) => expect(keyedListWidth(key, 560, 1200)).toBe(shown));
});
