import { describe, expect, it } from 'vitest';
import { answerMessage, failureMessage, isAbort, thrownMessage } from './failure';

describe('failure texts', () => {
  it.each([
    [{ message: 'Name taken' }, 'Name taken'],
    [{ message: '   ' }, 'Failed'],
    [{ message: 42 }, 'Failed'],
    [{}, 'Failed'],
  ])('answerMessage of %j is %j', (body, shown) => {
    expect(answerMessage({ body }, 'Failed')).toBe(shown);
  });

  const aborted = new DOMException('The operation was aborted.', 'AbortError');
  it.each<[unknown, string, string | null, boolean]>([
    [new Error('offline'), 'offline', 'offline', false],
    [new Error(''), 'Failed', 'Failed', false],
    ['text', 'Failed', 'Failed', false],
    [aborted, 'Failed', null, true],
    [{ name: 'AbortError' }, 'Failed', null, true],
  ])('%s: thrown %j, shown %j, aborted %s', (error, thrown, shown, abort) => {
    expect(thrownMessage(error, 'Failed')).toBe(thrown);
    expect(failureMessage(error, 'Failed')).toBe(shown);
    expect(isAbort(error)).toBe(abort);
  });
});
