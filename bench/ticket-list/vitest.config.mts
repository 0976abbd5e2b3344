// Runs the ticket list measurements in the interface's test environment.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  plugins: [react()],
  test: {
    environment: 'jsdom',
    include: ['bench/ticket-list/measure.test.ts'],
    setupFiles: ['ui/test-setup.ts'],
    silent: true,
  },
});
