import { TicketDetail } from '../detail/TicketDetail';

export interface TicketDetailSlotProps {
  ticketId: string;
  /** Medium layout: the detail's own "Maximize" / "Show list" toggle hides or shows the list. */
  maximize?: { hidden: boolean; onToggle: () => void };
  onClose: () => void;
}

/** The ticket detail embedded in a tab beside the list. */
export function TicketDetailSlot({ ticketId, maximize, onClose }: TicketDetailSlotProps) {
  return <TicketDetail ticketId={ticketId} embedded isMaximized={maximize?.hidden ?? false} onToggleMaximize={maximize?.onToggle} onClose={onClose} />;
}
