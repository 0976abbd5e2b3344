/// <reference types="vitest/config" />
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig, loadEnv, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { contentSecurityPolicy, policySettingsFrom } from './contentSecurityPolicy';
import { precompiledCatalogues } from './shell/i18n/compile';
import { startChunks } from './chunks';

// The screens outside the workspace (see account/routes.ts and shell/routes.tsx): what they share
// with the workspace layout stays out of its chunk.
const chunks = startChunks(/[\\/]shell[\\/]workspace[\\/]WorkspaceLayout\.tsx$/, /[\\/]tickets[\\/]list[\\/]TicketListPage\.tsx$/, [
  /[\\/]account[\\/](StartPage|LoginPage|AuthCallbackPage|CreateOrganizationPage|OtpPage|ForgotPasswordPage|ResetPasswordPage|SignUpPage)\.tsx$/,
  /[\\/]shell[\\/](ContactPage|SignUpLayout)\.tsx$/,
]);

// The service worker at "/sw.js": served as written in development, and
// written into the build with the build's own fingerprint so that browsers
// pick up a new worker whenever the application changes.
function serviceWorker(): Plugin {
  const source = () => readFileSync(new URL('./session/push/sw.js', import.meta.url), 'utf8');
  return {
    name: 'tavrix-service-worker',
    configureServer(server) {
      server.middlewares.use('/sw.js', (_req, res) => {
        res.setHeader('Content-Type', 'text/javascript; charset=utf-8');
        res.setHeader('Cache-Control', 'no-cache');
        res.end(source());
      });
    },
    generateBundle(_options, bundle) {
      const build = createHash('sha256').update(Object.keys(bundle).sort().join('\n')).digest('hex').slice(0, 16);
      this.emitFile({ type: 'asset', fileName: 'sw.js', source: `// build ${build}\n${source()}` });
    },
  };
}

// The web build's dev and preview origins are fixed so the servers' CORS
// and the sign-in redirect URIs can name them.
export default defineConfig(({ command, mode }) => ({
  plugins: [
    precompiledCatalogues((file) => readFileSync(file, 'utf8')),
    react(),
    tailwindcss(),
    serviceWorker(),
    chunks.plugin,
    contentSecurityPolicy(() => policySettingsFrom(loadEnv(mode, fileURLToPath(new URL('.', import.meta.url)), 'VITE_'))),
  ],
  // The router's package points bundlers at its development build, whose warnings only a
  // developer reads; the build takes the production one it ships beside it.
  resolve:
    command === 'build'
      ? {
          alias: [
            {
              find: /^react-router$/,
              replacement: join(dirname(createRequire(import.meta.url).resolve('react-router/package.json')), 'dist/production/index.mjs'),
            },
          ],
        }
      : {},
  publicDir: 'static',
  build: {
    outDir: 'dist',
    assetsDir: '_app/immutable',
    sourcemap: false,
    target: 'es2022',
    // Every engine the interface runs in (the desktop's web view, current browsers) preloads modules itself.
    modulePreload: { polyfill: false },
    rolldownOptions: { output: { codeSplitting: { groups: chunks.groups } } },
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    setupFiles: ['./test-setup.ts'],
    restoreMocks: true,
    // A stuck test still fails, but a test typing through jsdom on a busy machine is not
    // taken for one: the default 5 s ran out at load average 60.
    testTimeout: 20_000,
    hookTimeout: 20_000,
  },
}));
