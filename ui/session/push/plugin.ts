// How push registration plugs into the workspace layout. The registration code is a chunk of its
// own, loaded as the workspace enters an organization, so the start page does not wait for it;
// the desktop never loads it (its live hub raises the notifications).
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
    void registration().then((m) => m.registerPushDevice(nick), warn);
  },
};
