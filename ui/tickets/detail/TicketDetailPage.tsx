import { useMemo } from 'react';
import { useLocation, useParams } from 'react-router';
import type { ComposeIntent } from '../chat/Composer';
import { TicketDetail } from './TicketDetail';

/** "/{nick}/tickets/{id}": the detail as a page; the route passes the id, and the list's r or n the composer's mode. */
export function Component() {
  const id = useParams().id ?? '';
  const location = useLocation();
  const asked = (location.state as { compose?: unknown } | null)?.compose;
  const compose = useMemo<ComposeIntent | undefined>(
    () => (asked === 'reply' || asked === 'note' ? { mode: asked, at: location.key } : undefined),
    [asked, location.key],
  );
  return (
    <div className="h-full min-h-0 p-4">
      <TicketDetail ticketId={id} compose={compose} />
    </div>
  );
}
