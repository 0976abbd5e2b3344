import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';
import { signIn } from './support/session';

// The real desktop host under Xvfb with a private session bus. The desktop's
// mail program is replaced by a script that records the address it is given.
const repo = fileURLToPath(new URL('../../', import.meta.url));
const exe = process.env.TAVRIX_TEST_EXE ?? join(repo, 'build/host/tavrix-test');
const haveDesktop = existsSync(exe) && ['xvfb-run', 'dbus-run-session', 'xdg-mime'].every((c) => spawnSync('sh', ['-c', `command -v ${c}`]).status === 0);

/** The test build's control channel: one JSON request per line, one answer per line. */
async function openControl(path: string, host: ChildProcess, log: () => string) {
  const end = Date.now() + 60_000;
  let socket: Socket | null = null;
  while (!socket) {
    if (host.exitCode !== null) throw new Error(`the host exited with ${host.exitCode}: ${log()}`);
    if (existsSync(path)) {
      socket = await new Promise<Socket | null>((resolve) => {
        const s = connect(path, () => resolve(s));
        s.once('error', () => resolve(null));
      });
    }
    if (!socket) {
      if (Date.now() > end) throw new Error(`no control channel: ${log()}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const s = socket;
  s.setEncoding('utf8');
  let buffer = '';
  const waiting: ((line: string) => void)[] = [];
  s.on('data', (chunk: string) => {
    buffer += chunk;
    let at: number;
    while ((at = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, at);
      buffer = buffer.slice(at + 1);
      waiting.shift()?.(line);
    }
  });
  return {
    /** Runs `script` as the body of an async function in the page. */
    eval<T>(script: string): Promise<T> {
      return new Promise<T>((resolve, reject) => {
        waiting.push((line) => {
          const reply = JSON.parse(line) as { ok: boolean; value?: unknown; error?: unknown };
          if (reply.ok) resolve(reply.value as T);
          else reject(new Error(String(reply.error)));
        });
        s.write(`${JSON.stringify({ op: 'eval', script })}\n`);
      });
    },
    close: () => s.destroy(),
  };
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

test.describe('desktop contact page', () => {
  test.skip(!haveDesktop, `needs the host's test build at ${exe} (make host) and the desktop test tools`);

  let dir = '';
  let host: ChildProcess | null = null;
  let control: Awaited<ReturnType<typeof openControl>> | null = null;

  test.afterEach(() => {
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

  test("the support address opens in the system's mail program", async () => {
    test.setTimeout(120_000);
    const session = await signIn('demo');
    const org = session.organizations.find((o) => o.is_owner === true) ?? session.organizations[0];
    dir = mkdtempSync(join(tmpdir(), 'tavrix-contact-desktop-'));
    const env: Record<string, string> = { ...(process.env as Record<string, string>) };
    for (const name of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
      env[name] = join(dir, name.toLowerCase());
      mkdirSync(env[name], { recursive: true, mode: 0o700 });
    }
    delete env.DISPLAY;
    delete env.FORCE_COLOR;
    delete env.DBUS_SESSION_BUS_ADDRESS;

    // A stand-in mail program: it writes down every address it is started with.
    const mailLog = join(dir, 'mail.log');
    const mailer = join(dir, 'mailer.sh');
    writeFileSync(mailer, `#!/bin/sh\nprintf '%s\\n' "$@" >>"${mailLog}"\n`);
    chmodSync(mailer, 0o755);
    mkdirSync(join(env.XDG_DATA_HOME, 'applications'), { recursive: true });
    writeFileSync(
      join(env.XDG_DATA_HOME, 'applications', 'e2e-mailer.desktop'),
      `[Desktop Entry]\nType=Application\nName=E2E mailer\nExec=${mailer} %u\nMimeType=x-scheme-handler/mailto;\n`,
    );
    expect(spawnSync('xdg-mime', ['default', 'e2e-mailer.desktop', 'x-scheme-handler/mailto'], { env }).status).toBe(0);

    const socketPath = join(dir, 'control.sock');
    const hostLog = join(dir, 'host.log');
    writeFileSync(hostLog, '');
    host = spawn('sh', ['-c', `exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "${exe}" >>"${hostLog}" 2>&1`], {
      env: { ...env, TAVRIX_TEST_CONTROL: socketPath },
      detached: true,
      stdio: 'ignore',
    });
    const logs = () => `host: ${readFileSync(hostLog, 'utf8').slice(-3000)}\nmail: ${existsSync(mailLog) ? readFileSync(mailLog, 'utf8') : '(not started)'}`;
    control = await openControl(socketPath, host, logs);
    const page = control;

    try {
      await until('the start page', () => page.eval<boolean>("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Sign In')"));
      const seedScript = `
        localStorage.setItem('access_token', ${JSON.stringify(session.access)});
        localStorage.setItem('refresh_token', ${JSON.stringify(session.refresh)});
        localStorage.setItem(${JSON.stringify(`${org.nick_name}_organization`)}, ${JSON.stringify(JSON.stringify(org))});
        location.assign(${JSON.stringify(`/${org.nick_name}/contact-us`)});
        return null;`;
      await page.eval(seedScript);
      const address = await until('the contact page', () =>
        page.eval<string | null>(`
          const row = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Support Email'));
          return row ? row.textContent.replace('Support Email', '').trim() : null;
        `),
      );
      await page.eval("[...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Support Email')).click(); return null");
      const written = await until('the mail program', async () => (existsSync(mailLog) ? readFileSync(mailLog, 'utf8').trim() : null));
      expect(written).toBe(`mailto:${address}`);
      expect(await page.eval<string>('return location.pathname')).toBe(`/${org.nick_name}/contact-us`);
    } catch (error) {
      throw new Error(`${(error as Error).message}\n${logs()}`);
    }
  });
});
