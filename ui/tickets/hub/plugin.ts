// How the hub plugs into the workspace layout: one connection per nickname,
// closed when the nickname changes or the workspace is left.
import type { WorkspacePlugin } from '../../shell/extensions';
import { connectHub, disconnectHub, wakeHub } from './hub';
import { HubStatus } from './HubStatus';

export const ticketHubPlugin: WorkspacePlugin = {
  name: 'ticket-hub',
  enter(nick) {
    connectHub(nick);
    return disconnectHub;
  },
  visible: () => wakeHub(),
  online: () => wakeHub(),
  Overlay: HubStatus,
};
