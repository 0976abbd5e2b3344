import { Dialog } from '../../kit/Dialog';
import { participantName, readers, sentTime } from './compose';
import { Markup } from './markup';
import type { ChatMessage, ChatParticipant } from './types';

export function MessageInfo({
  message,
  participants,
  me,
  onClose,
}: {
  message: ChatMessage;
  participants: ChatParticipant[];
  me: string | null;
  onClose(): void;
}) {
  const { read, unread } = readers(message, participants, me);
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()} title="Message Info">
      <div className="space-y-2 text-sm">
        <div className="rounded bg-slate-50 p-2 [overflow-wrap:anywhere] dark:bg-slate-800">
          {message.content?.trim() ? <Markup content={message.content} /> : '—'}
        </div>
        <div className="text-xs text-fg-muted">
          Sent {sentTime(message.created_at)} {message.is_edited && '· edited'}
        </div>
        {read.length === 0 && unread.length === 0 ? (
          <p>No other participants in this conversation.</p>
        ) : (
          <>
            <h3 className="font-medium">Read by {read.length}</h3>
            <ul>
              {read.map((p, i) => (
                <li key={p.user_id ?? i}>
                  <span className="mr-1 font-semibold">{participantName(p).charAt(0).toUpperCase()}</span>
                  {participantName(p)} <span className="text-xs text-fg-muted">Read {sentTime(p.last_read_at ?? undefined)}</span>
                </li>
              ))}
            </ul>
            <h3 className="font-medium">Not yet read · {unread.length}</h3>
            <ul>
              {unread.map((p, i) => (
                <li key={p.user_id ?? i}>
                  <span className="mr-1 font-semibold">{participantName(p).charAt(0).toUpperCase()}</span>
                  {participantName(p)}
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
    </Dialog>
  );
}
