// Builds the board harness: the board alone on a page, as the workspace shows it, with the
// application's styles and live region, so the benchmark needs no route of the app.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  root: fileURLToPath(new URL('./harness', import.meta.url)),
  plugins: [react(), tailwindcss()],
  logLevel: 'error',
  build: { target: 'es2022', sourcemap: false, emptyOutDir: true },
  preview: { host: '127.0.0.1', strictPort: true },
});
