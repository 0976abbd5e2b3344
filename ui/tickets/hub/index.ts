export {
  TICKET_HUB_EVENT,
  connectHub,
  disconnectHub,
  dispatchMarkAsRead,
  hubConnected,
  hubStatus,
  onTicketHubMessage,
  sendHubFrame,
  wakeHub,
  type TicketHubMessage,
  type HubStatus,
} from './hub';
export { useHubConnected } from './useHubConnected';
