#!/usr/bin/env node
// Prints the first port of a block of four free loopback ports for a test run: devserver's
// auth and two tenant servers, then the interface's preview. The block is chosen at random
// among ports no other part of the project uses, so a test run never meets an open
// application (`make run`, `make web`) or another test run.
import { createServer } from 'node:net';

const BLOCK = 4;
const LOW = 20000;
// Below the kernel's ephemeral range, where outgoing connections take their local ports.
const HIGH = 32000;

function free(port) {
  return new Promise((resolve) => {
    const s = createServer();
    s.once('error', () => resolve(false));
    s.listen({ port, host: '127.0.0.1', exclusive: true }, () => s.close(() => resolve(true)));
  });
}

async function blockFree(base) {
  for (let p = base; p < base + BLOCK; p += 1) if (!(await free(p))) return false;
  return true;
}

for (let attempt = 0; attempt < 200; attempt += 1) {
  const base = LOW + BLOCK * Math.floor((Math.random() * (HIGH - LOW)) / BLOCK);
  if (await blockFree(base)) {
    console.log(base);
    process.exit(0);
  }
}
console.error('free-port-base: no block of four free loopback ports found');
process.exit(1);
