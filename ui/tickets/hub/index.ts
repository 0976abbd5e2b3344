export {
  TICKET_HUB_EVENT,
  connectHub,
  disconnectHub,
  dispatchMarkAsRead,
  hubConnected,
  hubStatus,
  onTicketHubMessage,
  wakeHub,
  type TicketHubMessage,
  type HubStatus,
} from './hub';
export { useHubConnected } from './useHubConnected';
