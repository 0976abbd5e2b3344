// What a live ticket list follows while it runs: the hub's messages, and a refresh for what it
// may have missed once the hub is back or the window is shown again.
import { hubConnected, onTicketHubMessage, type TicketHubMessage } from './hub';

/** The hub's state a list last saw, kept across its runs. */
export interface HubSeen {
  connected: boolean;
}

export const hubSeenNow = (): HubSeen => ({ connected: hubConnected.get() });

/** Subscribes the list; answers what ends each subscription. */
export function followLive(seen: HubSeen, onMessage: (m: TicketHubMessage) => void, refresh: () => void): Array<() => void> {
  const onVisible = () => {
    if (document.visibilityState === 'visible') refresh();
  };
  document.addEventListener('visibilitychange', onVisible);
  return [
    onTicketHubMessage(onMessage),
    hubConnected.subscribe((connected) => {
      if (connected && !seen.connected) refresh();
      seen.connected = connected;
    }),
    () => document.removeEventListener('visibilitychange', onVisible),
  ];
}
