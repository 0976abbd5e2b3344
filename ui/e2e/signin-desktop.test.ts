import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { Desktop, exe, haveDesktop, missingDesktop, repo, until } from './support/desktop';
import { PASSWORD } from './support/session';

// The desktop's default browser is replaced by a script that submits
// devserver's sign-in form and hands the callback URL to xdg-open, as a
// browser would; the running application must finish the sign-in by itself.
const register = join(repo, 'host/app/desktop/register.sh');

const BROWSER = `
import { spawnSync } from 'node:child_process';
const unescape = (s) => s.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
const address = new URL(process.argv[2]);
console.log('opened', address.href);
const page = await fetch(address);
const html = await page.text();
if (!page.ok) throw new Error('authorization page answered ' + page.status + ': ' + html);
// Submit the page's own form: its hidden fields, the credentials and the sign-in button.
const form = new URLSearchParams();
for (const m of html.matchAll(/<input type="hidden" name="([^"]*)" value="([^"]*)">/g)) form.set(unescape(m[1]), unescape(m[2]));
form.set('username', 'demo');
form.set('password', process.env.E2E_PASSWORD);
form.set('action', 'signin');
const action = /<form method="post" action="([^"]+)"/.exec(html)[1];
const sent = await fetch(new URL(action, address), { method: 'POST', body: form, redirect: 'manual' });
const callback = sent.headers.get('location');
console.log('callback ' + sent.status + ' ' + callback);
if (!callback) process.exit(1);
const opened = spawnSync('xdg-open', [callback], { stdio: 'inherit', timeout: 60000 });
process.exit(opened.status ?? 1);
`;

test.describe('desktop sign-in', () => {
  test.skip(!haveDesktop(['xdg-open']), missingDesktop);

  let desktop: Desktop | null = null;

  test.afterEach(async () => {
    await desktop?.stop();
    desktop = null;
  });

  test('the system browser signs in and the running application opens the dashboard', async () => {
    test.setTimeout(180_000);
    const d = (desktop = new Desktop('signin-desktop', { E2E_PASSWORD: PASSWORD }));

    // The application as the handler of its URL scheme, the script as the web browser.
    const registered = spawnSync('sh', [register, exe], { env: d.env, encoding: 'utf8' });
    expect(registered.status, registered.stderr).toBe(0);
    const script = join(d.dir, 'browser.mjs');
    writeFileSync(script, BROWSER);
    const browserLog = join(d.dir, 'browser.log');
    // The control channel belongs to the first instance only.
    const browser = d.script('browser.sh', `#!/bin/sh\nexec env -u TAVRIX_TEST_CONTROL "${process.execPath}" "${script}" "$@" >>"${browserLog}" 2>&1\n`);
    d.handle(['http', 'https'], 'e2e-browser', browser);
    d.watch('browser', browserLog);
    const page = await d.start();

    await d.steps(async () => {
      await until('the start page', () => page.eval<boolean>("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Sign In')"));
      await page.eval("[...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign In').click(); return null");
      await until('the waiting view', () => page.eval<boolean>("return document.querySelector('h1')?.textContent === 'Finish signing in in your browser'"));
      const landed = await until('the dashboard', () =>
        page.eval<{ path: string; nick: string } | null>(`
          const path = location.pathname;
          const m = /^\\/([^/]+)\\/dashboard$/.exec(path);
          if (!m || !document.querySelector('[aria-label="Account menu"]')) return null;
          return { path, nick: decodeURIComponent(m[1]) };
        `),
      );
      const recordKey = JSON.stringify(`${landed.nick}_organization`);
      const session = await page.eval<{ access: boolean; refresh: boolean; record: { nick_name?: string } | null; flows: string[] }>(`
        return {
          access: !!localStorage.getItem('access_token'),
          refresh: !!localStorage.getItem('refresh_token'),
          record: JSON.parse(localStorage.getItem(${recordKey}) ?? 'null'),
          flows: Object.keys(localStorage).filter((k) => k.startsWith('oauth:flow:')),
        };
      `);
      expect(session).toMatchObject({ access: true, refresh: true, flows: [] });
      expect(session.record?.nick_name).toBe(landed.nick);
      expect(readFileSync(browserLog, 'utf8')).toMatch(/^callback 302 io\.omberly\.tavrix:\/\/oauth\/callback\?code=/m);
    });
  });
});
