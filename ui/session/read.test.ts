import { describe, expect, it } from 'vitest';
import {
  anyText,
  looseNumber,
  numberOnly,
  optionalLooseNumber,
  optionalNumber,
  optionalString,
  optionalText,
  readNumber,
  readText,
  readTrimmed,
  stringOnly,
} from './read';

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

  // The readers that are deliberately looser or stricter than the ones above.
  it.each<[unknown, string, string | undefined, number, number | undefined, number]>([
    // value, anyText, optionalString, numberOnly, optionalLooseNumber, looseNumber
    [' 7 ', ' 7 ', ' 7 ', 0, 7, 7],
    ['', '', undefined, 0, undefined, 0],
    ['  ', '  ', '  ', 0, 0, 0],
    ['abc', 'abc', 'abc', 0, undefined, 0],
    [12, '12', undefined, 12, 12, 12],
    [Number.NaN, 'NaN', undefined, 0, undefined, 0],
    [true, 'true', undefined, 0, 1, 1],
    [null, '', undefined, 0, undefined, 0],
    [undefined, '', undefined, 0, undefined, 0],
    [[5], '5', undefined, 0, 5, 5],
    [{ id: 1 }, '[object Object]', undefined, 0, undefined, 0],
  ])('%j, read loosely or strictly', (value, any, optString, onlyNumber, optLoose, loose) => {
    expect(anyText(value)).toBe(any);
    expect(optionalString(value)).toBe(optString);
    expect(numberOnly(value)).toBe(onlyNumber);
    expect(optionalLooseNumber(value)).toBe(optLoose);
    expect(looseNumber(value)).toBe(loose);
  });
});
