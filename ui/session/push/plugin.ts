// How push registration plugs into the workspace layout. The registration code loads when it is
// needed: on phones at once (a tapped notification may have launched the application); in a
// browser once the page is idle after the user's first press or key in the workspace (browsers
// let a page ask for the permission within a few seconds of one; not the page's own user
// activation, which automated browsers give every navigation); the desktop has no push (its live
// hub raises the notifications).
import type { WorkspacePlugin } from '../../shell/extensions';
import { detectPlatform } from '../../bridge/platform';
import { goTo } from '../navigate';
import { registerSignOutStep } from '../signout';
import { storedPushDevice } from './device';

const registration = () => import('./push');

function warn(error: unknown): void {
  console.warn('[push] registration code unavailable:', error);
}

// A registration kept from an earlier run is removed at sign-out even if this run never loaded
// the code (the module puts its own step in this one's place when it loads).
registerSignOutStep('push', async (context) => {
  if (!storedPushDevice()) return;
  const { unregisterPushDevice } = await registration();
  await unregisterPushDevice(context.bearer);
});

let gestured = false;

/** Runs `run` when the page is next idle, so the press that asked for it is handled first; answers its cancel. */
function whenIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = setTimeout(run, 200);
  return () => clearTimeout(timer);
}

/** Runs `run` after the first press or key of this run (at once after one); answers its cancel. */
function afterFirstGesture(run: () => void): () => void {
  if (gestured) {
    run();
    return () => {};
  }
  let cancelIdle: (() => void) | undefined;
  const stopListening = () => {
    window.removeEventListener('pointerdown', on, true);
    window.removeEventListener('keydown', on, true);
  };
  const on = () => {
    gestured = true;
    stopListening();
    cancelIdle = whenIdle(run);
  };
  window.addEventListener('pointerdown', on, true);
  window.addEventListener('keydown', on, true);
  return () => {
    stopListening();
    cancelIdle?.();
  };
}

const phone = () => {
  const { platform } = detectPlatform();
  return platform === 'iOS' || platform === 'Android';
};

export const pushPlugin: WorkspacePlugin = {
  name: 'push',
  mount() {
    if (!phone()) return;
    let stopped = false;
    let stop: (() => void) | undefined;
    registration().then((m) => {
      if (!stopped) stop = m.initPushTapRouting((path) => void goTo(path));
    }, warn);
    return () => {
      stopped = true;
      stop?.();
    };
  },
  enter(nick) {
    const platform = detectPlatform().platform;
    if (platform === 'Desktop') return;
    const register = () => void registration().then((m) => m.registerPushDevice(nick), warn);
    if (platform === 'Web') return afterFirstGesture(register);
    register();
  },
};
