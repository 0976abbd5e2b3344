// "/{nick}/tickets/:ticketId/chat": the conversation on its own page.
import { useParams } from 'react-router';
import { ChatComponent } from './ChatComponent';

export function Component() {
  const { ticketId = '' } = useParams();
  return (
    <div className="flex h-[calc(100vh-4rem)] min-h-0 flex-col">
      <ChatComponent ticketId={ticketId} />
    </div>
  );
}
