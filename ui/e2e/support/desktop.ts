import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { chmodSync, closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The real desktop host on a display of its own (scripts/with-display) with a private session
// bus, in a home of its own: data, config, cache and runtime directories under one temporary
// directory, where the tests also put their stand-ins for the desktop's programs.
export const repo = fileURLToPath(new URL('../../../', import.meta.url));
export const exe = process.env.TAVRIX_TEST_EXE ?? join(repo, 'build/host/tavrix-test');
const withDisplay = join(repo, 'scripts/with-display');

/** Whether the host's test build and the desktop tools (plus `tools`) are here. */
export function haveDesktop(tools: string[] = []): boolean {
  const commands = ['python3', 'Xvfb', 'dbus-run-session', 'xdg-mime', ...tools];
  return existsSync(exe) && commands.every((c) => spawnSync('sh', ['-c', `command -v ${c}`]).status === 0);
}

export const missingDesktop = `needs the host's test build at ${exe} (make host) and the desktop test tools`;

/** The test build's control channel: one JSON request per line, one answer per line. */
export class Control {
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

/** Polls `probe` until it gives a truthy value; returns that value. */
export async function until<T>(what: string, probe: () => Promise<T | null | undefined | false>, ms = 60_000): Promise<T> {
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

/** One desktop session for one test: set it up, start the host, then `stop()` in afterEach. */
export class Desktop {
  readonly dir: string;
  /** The session's environment, for the host and for the desktop tools the test runs. */
  readonly env: Record<string, string>;
  private readonly hostLog: string;
  private readonly logs = new Map<string, string>();
  private host: ChildProcess | null = null;
  private control: Control | null = null;

  constructor(name: string, env: Record<string, string> = {}) {
    this.dir = mkdtempSync(join(tmpdir(), `tavrix-${name}-`));
    this.env = { ...(process.env as Record<string, string>), ...env };
    for (const variable of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
      this.env[variable] = join(this.dir, variable.toLowerCase());
      mkdirSync(this.env[variable], { recursive: true, mode: 0o700 });
    }
    delete this.env.DISPLAY;
    delete this.env.XAUTHORITY;
    delete this.env.FORCE_COLOR;
    delete this.env.DBUS_SESSION_BUS_ADDRESS;
    this.hostLog = join(this.dir, 'host.log');
    writeFileSync(this.hostLog, '');
  }

  /** Writes an executable script into the session's directory; returns its path. */
  script(name: string, text: string): string {
    const path = join(this.dir, name);
    writeFileSync(path, text);
    chmodSync(path, 0o755);
    return path;
  }

  /** Makes `command` (given the URL as its argument) the desktop's handler of these URL schemes. */
  handle(schemes: string[], id: string, command: string): void {
    const applications = join(this.env.XDG_DATA_HOME, 'applications');
    mkdirSync(applications, { recursive: true });
    const mimeTypes = schemes.map((s) => `x-scheme-handler/${s};`).join('');
    writeFileSync(join(applications, `${id}.desktop`), `[Desktop Entry]\nType=Application\nName=${id}\nExec=${command} %u\nMimeType=${mimeTypes}\n`);
    for (const scheme of schemes) {
      const set = spawnSync('xdg-mime', ['default', `${id}.desktop`, `x-scheme-handler/${scheme}`], { env: this.env, encoding: 'utf8' });
      if (set.status !== 0) throw new Error(`xdg-mime default ${id} for ${scheme}: ${set.stderr}`);
    }
  }

  /** Adds a log file to what `logs()` shows, under `name`. */
  watch(name: string, path: string): void {
    this.logs.set(name, path);
  }

  /** The host's output and the watched logs, to explain a failure. */
  logText(): string {
    const host = `host: ${readFileSync(this.hostLog, 'utf8').slice(-3000)}`;
    const others = [...this.logs].map(([name, path]) => `${name}: ${existsSync(path) ? readFileSync(path, 'utf8') : '(not started)'}`);
    return [host, ...others].join('\n');
  }

  /** Starts the host and returns its control channel once it answers. */
  async start(): Promise<Control> {
    const socketPath = join(this.dir, 'control.sock');
    const log = openSync(this.hostLog, 'a');
    try {
      // Its own process group, so that stop() reaches the bus and the host too.
      this.host = spawn('python3', [withDisplay, 'dbus-run-session', '--', exe], {
        env: { ...this.env, TAVRIX_TEST_CONTROL: socketPath },
        detached: true,
        stdio: ['ignore', log, log],
      });
    } finally {
      closeSync(log);
    }
    this.control = await Control.open(socketPath, this.host, () => this.logText());
    return this.control;
  }

  /** Runs the test's steps; a failure carries the logs. */
  async steps(body: () => Promise<void>): Promise<void> {
    try {
      await body();
    } catch (error) {
      throw new Error(`${(error as Error).message}\n${this.logText()}`);
    }
  }

  /** Ends the session: the host, its bus and its display, then the directory. */
  async stop(): Promise<void> {
    this.control?.close();
    const host = this.host;
    if (host?.pid && host.exitCode === null && host.signalCode === null) {
      const ended = new Promise((resolve) => host.once('exit', resolve));
      const signal = (name: NodeJS.Signals) => {
        try {
          process.kill(-host.pid!, name);
        } catch {
          // already gone
        }
      };
      signal('SIGTERM');
      // The launcher stops the display once the host has ended.
      const timer = setTimeout(() => signal('SIGKILL'), 15_000);
      await ended;
      clearTimeout(timer);
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}
