import { useParams } from 'react-router';
import { TicketDetail } from './TicketDetail';

/** "/{nick}/tickets/{id}": the detail as a page; the route only passes the id. */
export function Component() {
  const id = useParams().id ?? '';
  return (
    <div className="h-full min-h-0 p-4">
      <TicketDetail ticketId={id} />
    </div>
  );
}
