import { describe, expect, it } from 'vitest';
import { paletteShortcutHint } from './shortcut';

const UA = {
  linux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  windows: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
  mac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  iphone: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148',
};

describe('the search shortcut hint', () => {
  it.each([
    ['Linux', UA.linux, 'Ctrl K'],
    ['Windows', UA.windows, 'Ctrl K'],
    ['macOS', UA.mac, '⌘K'],
    ['iOS', UA.iphone, '⌘K'],
    ['an unknown system', '', 'Ctrl K'],
  ])('reads right on %s', (_name, userAgent, hint) => {
    expect(paletteShortcutHint({ userAgent })).toBe(hint);
  });

  it('follows the bridge-less platform string when the user agent hides the system', () => {
    expect(paletteShortcutHint({ userAgent: 'Mozilla/5.0', platform: 'MacIntel' })).toBe('⌘K');
  });
});
