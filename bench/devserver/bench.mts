// devserver benchmark: start-up with the demo seed, and 200 concurrent hub sockets.
// Prints Markdown. Run through bench/devserver.sh.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import WebSocket from 'ws';
import { startDevServer } from '../../devserver/src/server';
import { signIn } from './session.mts';

const ROOT = resolve(import.meta.dirname, '../..');
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const SOCKETS = Number(process.env.BENCH_SOCKETS ?? 200);
const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function startProcess(args: string[]): Promise<{ wallMs: number; innerMs: number }> {
  return new Promise((resolvePromise, reject) => {
    const t0 = performance.now();
    const child = spawn(join(ROOT, 'node_modules/.bin/tsx'), ['devserver/src/main.ts', ...args], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no ready line within 20 s: ${out}`));
    }, 20_000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /devserver ready:.*\((\d+) ms\)/.exec(out);
      if (m) {
        const wallMs = performance.now() - t0;
        clearTimeout(timer);
        child.once('exit', () => resolvePromise({ wallMs, innerMs: Number(m[1]) }));
        child.kill('SIGTERM');
      }
    });
    child.stderr.on('data', (d) => (out += d));
    child.on('error', reject);
  });
}

async function startup() {
  const memory: { wallMs: number; innerMs: number }[] = [];
  const fresh: { wallMs: number; innerMs: number }[] = [];
  const reopen: { wallMs: number; innerMs: number }[] = [];
  for (let i = 0; i < RUNS; i++) {
    memory.push(await startProcess(['--memory', '--auth-port', '0', '--tenant-port', '0', '--tenant-port', '0']));
    const dir = mkdtempSync(join(tmpdir(), 'devserver-bench-'));
    try {
      const args = ['--data', dir, '--auth-port', '0', '--tenant-port', '0', '--tenant-port', '0'];
      fresh.push(await startProcess(args));
      reopen.push(await startProcess(args));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  return { memory, fresh, reopen };
}

async function sockets() {
  const s = await startDevServer({ memory: true, authPort: 0, tenantPorts: [0, 0], log: () => {} });
  try {
    const { token, org: nw } = await signIn(s, 'northwind');
    const tok = { access_token: token };
    const h = { Authorization: `Bearer ${tok.access_token}`, 'Content-Type': 'application/json' };
    const statuses = (await (await fetch(`${nw.server_url}/api/ticket-status?organization_id=${nw.id}&limit=50`, { headers: h })).json()) as any;
    const tickets = (await (await fetch(`${nw.server_url}/api/tickets?organization_id=${nw.id}&filter_type=all&limit=${RUNS}`, { headers: h })).json()) as any;
    const url = `${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${encodeURIComponent(tok.access_token)}&organization_id=${nw.id}`;

    const t0 = performance.now();
    const clients = await Promise.all(
      Array.from(
        { length: SOCKETS },
        () =>
          new Promise<WebSocket>((res, rej) => {
            const ws = new WebSocket(url);
            ws.once('open', () => res(ws));
            ws.once('error', rej);
          }),
      ),
    );
    const openMs = performance.now() - t0;
    const fanout: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const ticket = tickets.data.items[i];
      const target = statuses.data.items.find((x: any) => x.id !== ticket.ticket_status_id);
      const got = Promise.all(
        clients.map(
          (ws) =>
            new Promise<void>((res) => {
              const on = (m: WebSocket.RawData) => {
                if (JSON.parse(String(m)).type === 'TICKET_STATUS') {
                  ws.off('message', on);
                  res();
                }
              };
              ws.on('message', on);
            }),
        ),
      );
      const t1 = performance.now();
      await fetch(`${nw.server_url}/api/tickets/${ticket.id}/status/${target.id}?organization_id=${nw.id}`, { method: 'PUT', headers: h });
      await got;
      fanout.push(performance.now() - t1);
    }
    const open = clients.filter((c) => c.readyState === WebSocket.OPEN).length;
    const held = s.ctx.hub.count();
    const rss = process.memoryUsage().rss / 1024 / 1024;
    for (const c of clients) c.close();
    return { openMs, fanout, open, held, rss };
  } finally {
    await s.close();
  }
}

const st = await startup();
const so = await sockets();
const row = (name: string, xs: { wallMs: number; innerMs: number }[]) =>
  `| ${name} | ${median(xs.map((x) => x.wallMs)).toFixed(0)} ms | ${median(xs.map((x) => x.innerMs)).toFixed(0)} ms | < 1000 ms | ${median(xs.map((x) => x.wallMs)) < 1000 ? 'pass' : 'FAIL'} |`;
console.log(`### devserver

Median of ${RUNS} runs. "Process" is spawn to the ready line (includes the TypeScript loader); "server" is what the ready line reports (database, seed, listening).

| Start-up | Process | Server | Budget | Result |
|---|---|---|---|---|
${row('memory, demo seed', st.memory)}
${row('new data directory, demo seed', st.fresh)}
${row('existing data directory', st.reopen)}

| Hub sockets | Value | Budget | Result |
|---|---|---|---|
| concurrent sockets held | ${so.held} of ${SOCKETS} (${so.open} open at the end) | ${SOCKETS} | ${so.held === SOCKETS && so.open === SOCKETS ? 'pass' : 'FAIL'} |
| time to open all | ${so.openMs.toFixed(0)} ms | — | — |
| REST change to event on every socket (median) | ${median(so.fanout).toFixed(1)} ms | — | — |
| benchmark process RSS with all sockets | ${so.rss.toFixed(0)} MiB | — | — |
`);
