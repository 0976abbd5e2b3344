import { describe, expect, it } from 'vitest';
import { compileCatalogue } from './compile';

describe('catalogue compilation', () => {
  it.each([
    ['plain text', 'Save Changes', 'Save Changes'],
    ['a doubled apostrophe', "Don''t have an account", "Don't have an account"],
    ['quoted braces', "Use '{'name'}' here", 'Use {name} here'],
    ['an argument, which labels are never given', 'Hello {name}', 'Hello {name}'],
    ['a broken pattern', 'Total {', 'Total {'],
  ])('%s', (_case, pattern, text) => {
    expect(compileCatalogue({ key: pattern }, 'en')).toEqual({ key: text });
  });

  it('keeps only text entries', () => {
    expect(compileCatalogue({ a: 'A', b: 3, c: null }, 'ar')).toEqual({ a: 'A' });
  });
});
