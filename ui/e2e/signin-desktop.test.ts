import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';

// The real desktop host under Xvfb with a private session bus. The desktop's
// default browser is replaced by a script that submits devserver's sign-in
// form and hands the callback URL to xdg-open, as a browser would; the
// running application must finish the sign-in by itself.
const repo = fileURLToPath(new URL('../../', import.meta.url));
const exe = process.env.TAVRIX_TEST_EXE ?? join(repo, 'build/host/tavrix-test');
const register = join(repo, 'host/app/desktop/register.sh');
const PASSWORD = process.env.DEVSERVER_DEMO_PASSWORD ?? 'tavrix-demo';

const haveDesktop =
  existsSync(exe) && ['xvfb-run', 'dbus-run-session', 'xdg-open', 'xdg-mime'].every((c) => spawnSync('sh', ['-c', `command -v ${c}`]).status === 0);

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

/** The test build's control channel: one JSON request per line, one answer per line. */
class Control {
  private buffer = '';
  private waiting: ((line: string) => void)[] = [];
  constructor(private socket: Socket) {
    socket.setEncoding('utf8');
    socket.on('data', (chunk: string) => {
      this.buffer += chunk;
      let end: number;
      while ((end = this.buffer.indexOf('\n')) >= 0) {
        const line = this.buffer.slice(0, end);
        this.buffer = this.buffer.slice(end + 1);
        this.waiting.shift()?.(line);
      }
    });
  }

  static async open(path: string, host: ChildProcess, log: () => string): Promise<Control> {
    const end = Date.now() + 60_000;
    for (;;) {
      if (host.exitCode !== null) throw new Error(`the host exited with ${host.exitCode}: ${log()}`);
      if (existsSync(path)) {
        try {
          const socket = await new Promise<Socket>((resolve, reject) => {
            const s = connect(path, () => resolve(s));
            s.once('error', reject);
          });
          return new Control(socket);
        } catch {
          // not listening yet
        }
      }
      if (Date.now() > end) throw new Error(`no control channel: ${log()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  request(message: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      this.waiting.push((line) => {
        const reply = JSON.parse(line) as { ok: boolean; value?: unknown; error?: unknown };
        if (reply.ok) resolve(reply.value);
        else reject(new Error(String(reply.error)));
      });
      this.socket.write(`${JSON.stringify(message)}\n`);
    });
  }

  /** Runs `script` as the body of an async function in the page. */
  eval<T>(script: string): Promise<T> {
    return this.request({ op: 'eval', script }) as Promise<T>;
  }

  close(): void {
    this.socket.destroy();
  }
}

async function until<T>(what: string, probe: () => Promise<T | null | undefined | false>, ms = 60_000): Promise<T> {
  const end = Date.now() + ms;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (${String(last ?? 'no answer')})`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

test.describe('desktop sign-in', () => {
  test.skip(!haveDesktop, `needs the host's test build at ${exe} (make host) and the desktop test tools`);

  let dir = '';
  let host: ChildProcess | null = null;
  let control: Control | null = null;

  test.afterEach(async () => {
    control?.close();
    if (host?.pid && host.exitCode === null) {
      // xvfb-run, the bus and the host form one process group.
      try {
        process.kill(-host.pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('the system browser signs in and the running application opens the dashboard', async () => {
    test.setTimeout(180_000);
    dir = mkdtempSync(join(tmpdir(), 'tavrix-signin-desktop-'));
    const env: Record<string, string> = { ...(process.env as Record<string, string>), E2E_PASSWORD: PASSWORD };
    for (const name of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
      env[name] = join(dir, name.toLowerCase());
      mkdirSync(env[name], { recursive: true, mode: 0o700 });
    }
    delete env.DISPLAY;
    delete env.FORCE_COLOR;
    delete env.DBUS_SESSION_BUS_ADDRESS;

    // The application as the handler of its URL scheme, the script as the web browser.
    const registered = spawnSync('sh', [register, exe], { env, encoding: 'utf8' });
    expect(registered.status, registered.stderr).toBe(0);
    const script = join(dir, 'browser.mjs');
    writeFileSync(script, BROWSER);
    const launcher = join(dir, 'browser.sh');
    const browserLog = join(dir, 'browser.log');
    // The control channel belongs to the first instance only.
    writeFileSync(launcher, `#!/bin/sh\nexec env -u TAVRIX_TEST_CONTROL "${process.execPath}" "${script}" "$@" >>"${browserLog}" 2>&1\n`);
    chmodSync(launcher, 0o755);
    writeFileSync(
      join(env.XDG_DATA_HOME, 'applications', 'e2e-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=E2E browser\nExec=${launcher} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    for (const scheme of ['http', 'https']) {
      expect(spawnSync('xdg-mime', ['default', 'e2e-browser.desktop', `x-scheme-handler/${scheme}`], { env }).status).toBe(0);
    }

    const socketPath = join(dir, 'control.sock');
    const hostLog = join(dir, 'host.log');
    writeFileSync(hostLog, '');
    host = spawn('sh', ['-c', `exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "${exe}" >>"${hostLog}" 2>&1`], {
      env: { ...env, TAVRIX_TEST_CONTROL: socketPath },
      detached: true,
      stdio: 'ignore',
    });
    const logs = () =>
      `host: ${readFileSync(hostLog, 'utf8').slice(-3000)}\nbrowser: ${existsSync(browserLog) ? readFileSync(browserLog, 'utf8') : '(not started)'}`;
    control = await Control.open(socketPath, host, logs);
    const page = control;

    try {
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
    } catch (error) {
      throw new Error(`${(error as Error).message}\n${logs()}`);
    }
  });
});
