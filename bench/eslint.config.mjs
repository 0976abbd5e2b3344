import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['**/node_modules/**', '**/dist/**', '**/results/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,mts,js,mjs}'],
    languageOptions: { globals: { ...globals.node } },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  // The benchmarks read the servers' JSON answers loosely, as the devserver's tests do.
  {
    files: ['**/*.{ts,mts}'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  // Scripts injected into the page under measurement.
  {
    files: ['*/page.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
  },
  // The harness pages run in the browser.
  {
    files: ['*/browser.ts', '*/harness/**'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
);
