import { describe, expect, it } from 'vitest';
import { optionalNumber, optionalText, readNumber, readText, readTrimmed, stringOnly } from './read';

describe('answer readers', () => {
  it.each<[unknown, string, string, string | undefined, string, number | undefined, number]>([
    // value, readText, readTrimmed, optionalText, stringOnly, optionalNumber, readNumber
    [' 7 ', ' 7 ', '7', ' 7 ', ' 7 ', 7, 7],
    ['', '', '', '', '', undefined, 0],
    ['  ', '  ', '', '  ', '  ', undefined, 0],
    ['abc', 'abc', 'abc', 'abc', 'abc', undefined, 0],
    [12, '12', '12', '12', '', 12, 12],
    [0, '0', '0', '0', '', 0, 0],
    [-1.5, '-1.5', '-1.5', '-1.5', '', -1.5, -1.5],
    [Number.NaN, '', '', undefined, '', undefined, 0],
    [Infinity, '', '', undefined, '', undefined, 0],
    [true, '', '', undefined, '', undefined, 0],
    [null, '', '', undefined, '', undefined, 0],
    [undefined, '', '', undefined, '', undefined, 0],
    [[5], '', '', undefined, '', undefined, 0],
    [{ id: 1 }, '', '', undefined, '', undefined, 0],
  ])('%j', (value, text, trimmed, optText, str, optNum, num) => {
    expect(readText(value)).toBe(text);
    expect(readTrimmed(value)).toBe(trimmed);
    expect(optionalText(value)).toBe(optText);
    expect(stringOnly(value)).toBe(str);
    expect(optionalNumber(value)).toBe(optNum);
    expect(readNumber(value)).toBe(num);
  });
});
