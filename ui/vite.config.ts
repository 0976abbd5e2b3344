/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig, loadEnv } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { contentSecurityPolicy, policySettingsFrom } from './contentSecurityPolicy';

// The web build's dev and preview origins are fixed so the servers' CORS
// and the sign-in redirect URIs can name them.
export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), contentSecurityPolicy(() => policySettingsFrom(loadEnv(mode, fileURLToPath(new URL('.', import.meta.url)), 'VITE_')))],
  publicDir: 'static',
  build: {
    outDir: 'dist',
    assetsDir: '_app/immutable',
    sourcemap: false,
    target: 'es2022',
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    setupFiles: ['./test-setup.ts'],
    restoreMocks: true,
  },
}));
