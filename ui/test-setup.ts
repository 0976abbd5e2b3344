import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { loadPrimitives } from './kit/primitives';

// findBy… and waitFor give up after 1 s by default, which a render on a loaded machine can pass;
// the limit only decides how long a failing test takes to fail.
configure({ asyncUtilTimeout: 10_000 });

// Unit tests never reach the network: a workspace rendered in a test gets a
// socket that stays connecting. Tests of sockets stub their own.
class NeverConnectingSocket extends EventTarget {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;
  readyState = 0;
  onopen = null;
  onmessage = null;
  onerror = null;
  onclose = null;
  constructor(readonly url: string) {
    super();
  }
  send(): void {}
  close(): void {
    this.readyState = 3;
  }
}
globalThis.WebSocket = NeverConnectingSocket as unknown as typeof WebSocket;

// In the application the primitives' chunk loads on first use; components render the same once
// it is in, so the tests start with it loaded (kit/lazyModule.test.tsx covers the loading itself,
// the end-to-end tests the components before it is in).
await loadPrimitives();

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});
