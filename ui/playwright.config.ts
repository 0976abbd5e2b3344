import { randomBytes } from 'node:crypto';
import { createRequire } from 'node:module';
import { availableParallelism } from 'node:os';
import { defineConfig } from '@playwright/test';

const tsxBin = createRequire(import.meta.url)
  .resolve('tsx/package.json')
  .replace(/package\.json$/, 'dist/cli.mjs');
const viteBin = createRequire(import.meta.url)
  .resolve('vite/package.json')
  .replace(/package\.json$/, 'bin/vite.js');

// Debian's Chromium, never a downloaded browser. Users' browsers may live
// elsewhere, so CHROMIUM overrides the path.
const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
// devserver takes E2E_PORT_BASE and the next two ports; the interface under
// test must have been built for the same base (make test PORT_BASE=…).
const portBase = Number(process.env.E2E_PORT_BASE ?? 4800);
const previewPort = Number(process.env.UI_PREVIEW_PORT ?? (portBase === 4800 ? 4173 : portBase + 3));
process.env.UI_PREVIEW_PORT = String(previewPort);
process.env.E2E_PORT_BASE = String(portBase);
const previewOrigin = `http://127.0.0.1:${previewPort}`;
// The messaging webhook's app secret, made per run: devserver inherits it and the tests sign deliveries with it.
process.env.WHATSAPP_APP_SECRET ??= randomBytes(24).toString('hex');

// The accessibility walk only looks, so its screens can run side by side; every other test changes
// the demo data and runs alone. `make test` runs the two groups as two runs with servers of their
// own (E2E_GROUP=screens, then flows), the walk on a browser per four cores, at most three.
const group = process.env.E2E_GROUP;
const screens = { name: 'screens', testMatch: 'accessibility.test.ts' };
const flows = { name: 'flows', testIgnore: 'accessibility.test.ts' };
const screenWorkers = Number(process.env.E2E_SCREEN_WORKERS ?? Math.max(1, Math.min(3, Math.floor(availableParallelism() / 4))));

export default defineConfig({
  testDir: './e2e',
  testMatch: '**/*.test.ts',
  projects: group === 'screens' ? [screens] : group === 'flows' ? [flows] : [screens, flows],
  fullyParallel: group === 'screens',
  workers: group === 'screens' ? screenWorkers : 1,
  retries: 0,
  reporter: [['list']],
  // Room for a busy machine: a limit only decides how long a failing test takes to fail.
  timeout: 60_000,
  expect: { timeout: 10_000 },
  use: {
    baseURL: `http://127.0.0.1:${previewPort}`,
    launchOptions: {
      executablePath,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    },
  },
  webServer: [
    {
      command: `node ${viteBin} preview --port ${previewPort} --strictPort`,
      cwd: '.',
      url: `http://127.0.0.1:${previewPort}/`,
      reuseExistingServer: false,
      timeout: 60_000,
    },
    {
      // devserver on the ports the build points at, with fresh demo data and its test controls.
      command: `node ${tsxBin} devserver/src/main.ts --memory --test --auth-port ${portBase} --tenant-port ${portBase + 1} --tenant-port ${portBase + 2} --allow-origin ${previewOrigin}`,
      cwd: '..',
      url: `http://127.0.0.1:${portBase}/healthz`,
      reuseExistingServer: false,
      timeout: 60_000,
    },
  ],
});
