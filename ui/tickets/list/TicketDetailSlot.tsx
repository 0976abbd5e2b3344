import { lazy, Suspense } from 'react';
import type { ComposeIntent } from '../chat/Composer';

// The detail and its conversation load when a ticket is first opened, not with the list.
const TicketDetail = lazy(() => import('../detail/TicketDetail').then((m) => ({ default: m.TicketDetail })));

export interface TicketDetailSlotProps {
  ticketId: string;
  /** Medium layout: the detail's own "Maximize" / "Show list" toggle hides or shows the list. */
  maximize?: { hidden: boolean; onToggle: () => void };
  onClose: () => void;
  /** Opened to answer: the composer starts focused in this mode. */
  compose?: ComposeIntent;
  /** Escape in the ticket gives the focus back to the list. */
  onReturn?: () => void;
}

/** The ticket detail embedded in a tab beside the list. */
export function TicketDetailSlot({ ticketId, maximize, onClose, compose, onReturn }: TicketDetailSlotProps) {
  return (
    <Suspense
      fallback={
        <p role="status" className="p-4 text-sm text-fg-muted">
          Loading…
        </p>
      }
    >
      <TicketDetail
        ticketId={ticketId}
        embedded
        isMaximized={maximize?.hidden ?? false}
        onToggleMaximize={maximize?.onToggle}
        onClose={onClose}
        compose={compose}
        onReturn={onReturn}
      />
    </Suspense>
  );
}
