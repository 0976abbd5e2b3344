export {
  TICKET_HUB_EVENT,
  connectHub,
  disconnectHub,
  dispatchMarkAsRead,
  hubConnected,
  onTicketHubMessage,
  wakeHub,
  type TicketHubMessage,
} from './hub';
export { useHubConnected } from './useHubConnected';
