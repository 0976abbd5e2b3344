import { createRequire } from 'node:module';
import { defineConfig } from '@playwright/test';

const tsxBin = createRequire(import.meta.url).resolve('tsx/package.json').replace(/package\.json$/, 'dist/cli.mjs');
const viteBin = createRequire(import.meta.url).resolve('vite/package.json').replace(/package\.json$/, 'bin/vite.js');

// Debian's Chromium, never a downloaded browser. Users' browsers may live
// elsewhere, so CHROMIUM overrides the path.
const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
const previewPort = Number(process.env.UI_PREVIEW_PORT ?? 4173);

export default defineConfig({
  testDir: './e2e',
  testMatch: '**/*.test.ts',
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [['list']],
  timeout: 30_000,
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
      timeout: 30_000,
    },
    {
      // devserver on the ports the build points at, with fresh demo data and its test controls.
      command: `node ${tsxBin} devserver/src/main.ts --memory --test`,
      cwd: '..',
      url: 'http://127.0.0.1:4800/healthz',
      reuseExistingServer: false,
      timeout: 60_000,
    },
  ],
});
