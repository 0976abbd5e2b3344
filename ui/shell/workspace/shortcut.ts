// The search palette's key hint: Apple keyboards have the command key, every
// other system uses Ctrl (both open the palette everywhere).

interface KeyboardEnvironment {
  userAgent?: string;
  platform?: string;
}

const APPLE = /Macintosh|Mac OS X|iPhone|iPad|iPod|^Mac/;

export function paletteShortcutHint(env: KeyboardEnvironment | undefined = typeof navigator === 'undefined' ? undefined : navigator): string {
  const ua = env?.userAgent ?? '';
  const platform = env?.platform ?? '';
  return APPLE.test(ua) || APPLE.test(platform) ? '⌘K' : 'Ctrl K';
}
