import { Link } from 'react-router';

// Where the embedded ticket detail goes beside the list. Until the detail
// component is available here, the tab offers the ticket's own page.
// MOUNT POINT: replace the body with the embedded ticket detail.
export function TicketDetailSlot({ nick, ticketId }: { nick: string; ticketId: string }) {
  return (
    <div className="p-4 text-sm">
      <Link className="text-violet-700 underline" to={`/${encodeURIComponent(nick)}/tickets/${encodeURIComponent(ticketId)}`}>
        Open ticket
      </Link>
    </div>
  );
}
