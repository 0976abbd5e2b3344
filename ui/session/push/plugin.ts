// How push registration plugs into the workspace layout.
import type { WorkspacePlugin } from '../../shell/extensions';
import { goTo } from '../navigate';
import { initPushTapRouting, registerPushDevice } from './push';

export const pushPlugin: WorkspacePlugin = {
  name: 'push',
  mount: () => initPushTapRouting((path) => void goTo(path)),
  enter(nick) {
    void registerPushDevice(nick);
  },
};
