import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternal, openExternalOrThrow } from './external';
import { installFakeBridge, type FakeBridge } from './testing';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

function spies() {
  return {
    open: vi.spyOn(window, 'open').mockImplementation(() => null),
    warn: vi.spyOn(console, 'warn').mockImplementation(() => {}),
  };
}

describe('openExternal', () => {
  it('on the desktop hands the address to the system opener', async () => {
    fake = installFakeBridge({ 'plugin:opener|open_url': () => null });
    const { open } = spies();
    await expect(openExternal('https://help.tavrix.test/start?x=1')).resolves.toBe('opener');
    expect(fake.calls).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: 'https://help.tavrix.test/start?x=1' } }]);
    expect(open).not.toHaveBeenCalled();
  });

  it.each(['https://help.tavrix.test/', 'http://127.0.0.1:4800/site', 'mailto:support@tavrix.test', 'tel:+4912345'])(
    'on the desktop, a refused %s falls back to a new window and reports the failure',
    async (url) => {
      fake = installFakeBridge({
        'plugin:opener|open_url': () => {
          throw 'No application is registered as handling this file';
        },
      });
      const { open } = spies();
      await expect(openExternal(url)).resolves.toBe('failed');
      expect(fake.calls).toHaveLength(1);
      expect(open).toHaveBeenCalledWith(new URL(url).href, '_blank', 'noopener,noreferrer');
      await expect(openExternalOrThrow(url)).rejects.toThrow('No application is registered as handling this file');
    },
  );

  it.each([
    ['ftp://files.test/a.zip', 'ftp'],
    ['javascript:alert(1)', 'javascript'],
    [' JavaScript:alert(1)', 'javascript'],
    ['java\tscript:alert(1)', 'no scheme'],
    ['file:///etc/passwd', 'file'],
    ['data:text/html,<script>1</script>', 'data'],
    ['/relative/path', 'no scheme'],
    ['', 'no scheme'],
  ])('drops %j with a warning, on the desktop and in a browser', async (url, scheme) => {
    for (const host of [true, false]) {
      fake = host ? installFakeBridge({ 'plugin:opener|open_url': () => null }) : undefined;
      const { open, warn } = spies();
      await expect(openExternal(url)).resolves.toBe('dropped');
      expect(open).not.toHaveBeenCalled();
      expect(String(warn.mock.calls[0]?.[0])).toContain(scheme);
      if (fake) expect(fake.calls).toEqual([]);
      fake?.uninstall();
      fake = undefined;
      vi.restoreAllMocks();
    }
  });

  it('in a browser opens a new window without calling the host', async () => {
    const { open } = spies();
    await expect(openExternal('https://help.tavrix.test/')).resolves.toBe('window');
    expect(open).toHaveBeenCalledWith('https://help.tavrix.test/', '_blank', 'noopener,noreferrer');
  });
});
