#!/usr/bin/env node
// Runs every test layer, prints each layer's output, and ends with one line
// "N passed, N failed". Exits non-zero when anything failed.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const root = new URL('..', import.meta.url).pathname;
const out = mkdtempSync(join(tmpdir(), 'tavrix-test-'));
let passed = 0;
let failed = 0;
const failures = [];
// Names of the failing tests, repeated at the end: the summary is often all a CI log keeps.
const failedTests = [];

function run(name, cmd, args, opts = {}) {
  console.log(`\n=== ${name}: ${cmd} ${args.join(' ')}`);
  const r = spawnSync(cmd, args, {
    cwd: root,
    stdio: opts.capture ? ['ignore', 'pipe', 'inherit'] : 'inherit',
    env: { ...process.env, ...opts.env },
    encoding: 'utf8',
  });
  if (opts.capture && r.stdout) process.stdout.write(r.stdout);
  return { code: r.status ?? 1, stdout: r.stdout ?? '' };
}

function check(name, cmd, args, opts = {}) {
  const { code } = run(name, cmd, args, opts);
  if (code === 0) passed += 1;
  else {
    failed += 1;
    failures.push(name);
  }
}

function vitest(name, workspace) {
  const file = join(out, `${workspace}-vitest.json`);
  const { code } = run(name, 'npm', ['run', '-s', '-w', workspace, 'test', '--', '--reporter=default', '--reporter=json', `--outputFile=${file}`]);
  if (!existsSync(file)) {
    failed += 1;
    failures.push(`${name} (no report, exit ${code})`);
    return;
  }
  const r = JSON.parse(readFileSync(file, 'utf8'));
  passed += r.numPassedTests;
  failed += r.numFailedTests;
  // A suite that fails to load has no tests but must still count as a failure.
  const broken = r.testResults.filter((t) => t.status === 'failed' && t.assertionResults.length === 0).length;
  for (const t of r.testResults) {
    if (t.status === 'failed' && t.assertionResults.length === 0) failedTests.push(`${name}: ${t.name} (did not load)`);
    for (const a of t.assertionResults) if (a.status === 'failed') failedTests.push(`${name}: ${a.fullName}`);
  }
  failed += broken;
  if (r.numFailedTests || broken || code !== 0) {
    if (!r.numFailedTests && !broken) failed += 1;
    failures.push(name);
  }
}

function playwright(name, group) {
  const file = join(out, `e2e-${group}.json`);
  const { code } = run(name, 'npm', ['run', '-s', '-w', 'ui', 'e2e', '--', '--reporter=list,json'], {
    env: { PLAYWRIGHT_JSON_OUTPUT_NAME: file, E2E_GROUP: group },
  });
  if (!existsSync(file)) {
    failed += 1;
    failures.push(`${name} (no report, exit ${code})`);
    return;
  }
  const report = JSON.parse(readFileSync(file, 'utf8'));
  const s = report.stats;
  const walk = (suite, titles) => {
    for (const spec of suite.specs ?? []) {
      for (const t of spec.tests ?? []) {
        if (t.status === 'unexpected' || t.status === 'flaky') {
          failedTests.push(
            `${name}: ${[...titles, spec.title].join(' › ')} (${spec.file}:${spec.line})${t.status === 'flaky' ? ' — flaky, passed on retry' : ''}`,
          );
        }
      }
    }
    for (const child of suite.suites ?? []) walk(child, [...titles, child.title]);
  };
  for (const suite of report.suites ?? []) walk(suite, []);
  passed += s.expected + (s.flaky ?? 0);
  failed += s.unexpected;
  if (s.unexpected || code !== 0) {
    if (!s.unexpected) failed += 1;
    failures.push(name);
  }
}

function ctest(name, dir, extra = []) {
  const { code, stdout } = run(name, 'ctest', ['--test-dir', dir, '--output-on-failure', '--timeout', '600', ...extra], { capture: true });
  const m = stdout.match(/(\d+) tests? failed out of (\d+)/);
  if (!m) {
    failed += 1;
    failures.push(`${name} (no summary, exit ${code})`);
    return;
  }
  const f = Number(m[1]);
  for (const line of stdout.split('\n')) {
    const t = line.match(/^\s*\d+ - (\S+) \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)[^)]*\)/);
    if (t) failedTests.push(`${name}: ${t[1]} (${t[2]})`);
  }
  const total = Number(m[2]);
  passed += total - f;
  failed += f;
  if (f || code !== 0) {
    if (!f) failed += 1;
    failures.push(name);
  }
}

check('ui type check', 'npm', ['run', '-s', '-w', 'ui', 'typecheck']);
check('ui lint', 'npm', ['run', '-s', '-w', 'ui', 'lint']);
// The host's format and clang-tidy checks and ESLint over devserver and the benchmarks (`make
// lint`); the interface's ESLint is the layer above.
check('lint', 'scripts/lint', [], { env: { LINT_SKIP_UI: '1' } });
vitest('ui unit tests', 'ui');
if (existsSync(join(root, 'devserver/tsconfig.json'))) {
  check('devserver type check', 'npm', ['run', '-s', '-w', 'devserver', 'typecheck']);
  vitest('devserver tests', 'devserver');
}
// The accessibility walk first, its screens side by side, then every other test alone, each run on
// servers of its own.
playwright('ui end-to-end tests, accessibility walk', 'screens');
playwright('ui end-to-end tests', 'flows');
if (existsSync(join(root, 'build/host/CTestTestfile.cmake'))) ctest('host tests', 'build/host');
// The unit, updater and fuzz-corpus suites under AddressSanitizer + UBSan (built by `make host-asan`).
ctest('host tests under AddressSanitizer and UBSan', 'build/host-asan', ['-E', '^integration\\.', '-j', '4']);
check('host fuzz targets, short run', 'make', ['-s', 'fuzz-check']);

if (failedTests.length) console.log(`\nFailed tests:\n${failedTests.map((t) => `  ${t}`).join('\n')}`);
if (failures.length) console.log(`\nFailed layers: ${failures.join(', ')}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
