// One row of the conversation: a message (system, note or ordinary) with its
// attachments and actions, or a sent message still waiting in the outbox.
import { memo } from 'react';
import { Button } from '../../kit/Button';
import { Spinner } from '../../kit/Spinner';
import { cx } from '../../kit/cx';
import Paperclip from 'lucide-react/icons/paperclip';
import { absoluteUrl, fileSize, sentTime } from './compose';
import { Markup } from './markup';
import { FILE_GONE, type OutboxEntry } from './outbox';
import { systemText } from './system';
import { NOTE_VIEW, SYSTEM_MESSAGE, type ChatMessage } from './types';

export interface EditState {
  id: string;
  text: string;
  saving: boolean;
}

/** What a message row can ask of the conversation; one object for the component's life. */
export interface RowActions {
  quote(m: ChatMessage): void;
  info(m: ChatMessage): void;
  edit(m: ChatMessage): void;
  editText(text: string): void;
  cancelEdit(): void;
  saveEdit(): void;
  remove(m: ChatMessage): void;
  jumpToQuote(quoted: string): void;
  mediaFailed(): void;
  fullscreen(url: string): void;
}

interface MessageRowProps {
  message: ChatMessage;
  /** The day separator's label, when a new day begins here. */
  separator: string | null;
  own: boolean;
  seen: string | null;
  highlighted: boolean;
  /** Set only on the row being edited. */
  editing: EditState | null;
  deleting: boolean;
  serverUrl: string;
  actions: RowActions;
}

// Rows out of view are not styled, laid out or painted until they scroll in; each keeps its
// last measured height. That clips paint to the row, so it keeps room for the highlight ring.
const ROW = 'px-0.5 [content-visibility:auto] [contain-intrinsic-size:auto_6rem]';

// A row renders again only when its own message or state changes, not on every keystroke,
// receipt refresh or connection change of the conversation.
export const MessageRow = memo(function MessageRow({ message: m, separator, own, seen, highlighted, editing, deleting, serverUrl, actions }: MessageRowProps) {
  const day =
    separator === null ? null : (
      <div className="my-3 text-center text-xs text-fg-muted" role="separator">
        {separator}
      </div>
    );
  if (m.type === SYSTEM_MESSAGE)
    return (
      <div className={ROW}>
        {day}
        <div id={m.id ? `chat-message-${m.id}` : undefined} className="group my-2 text-center text-xs text-fg-muted">
          <p>
            {systemText(m.content ?? '', m.sender_name)} <span className="text-fg-muted">{sentTime(m.created_at)}</span>
          </p>
          {m.id && (
            <div className="flex justify-center gap-1 opacity-0 group-hover:opacity-100 focus-within:opacity-100">
              <button type="button" className="text-xs text-fg-muted underline" onClick={() => actions.quote(m)}>
                Reply
              </button>
              <button type="button" className="text-xs text-fg-muted underline" onClick={() => actions.info(m)}>
                Message info
              </button>
            </div>
          )}
        </div>
      </div>
    );
  const note = m.view_type === NOTE_VIEW;
  return (
    <div className={ROW}>
      {day}
      <article
        id={m.id ? `chat-message-${m.id}` : undefined}
        aria-label={`Message from ${m.sender_name || 'Unknown User'}`}
        className={cx('group my-2 flex gap-2', own ? 'flex-row-reverse' : 'flex-row')}
      >
        {!own && (
          <span aria-hidden className="mt-1 flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-slate-200 text-xs font-semibold">
            {(m.sender_name || 'U').charAt(0).toUpperCase()}
          </span>
        )}
        <div className={cx('min-w-0 max-w-[75%]', own && 'text-right')}>
          {!own && <div className="text-xs font-medium text-fg-muted">{m.sender_name || 'Unknown User'}</div>}
          <div
            className={cx(
              'inline-block max-w-full rounded-lg px-3 py-2 text-left text-sm [overflow-wrap:anywhere]',
              note ? 'border border-amber-300 bg-amber-50 text-amber-950' : own ? 'bg-sky-700 text-white' : 'bg-slate-100 text-slate-900',
              highlighted && 'ring-2 ring-yellow-400',
            )}
          >
            {note && <div className="mb-1 text-[11px] font-semibold text-amber-700 dark:text-amber-300">Internal note · agents only</div>}
            {editing ? (
              <div className="flex flex-col gap-1">
                <textarea
                  aria-label="Edit message text"
                  rows={3}
                  className="w-64 rounded border border-slate-300 p-1 text-slate-900"
                  value={editing.text}
                  autoFocus
                  onChange={(e) => actions.editText(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter' && !e.shiftKey) {
                      e.preventDefault();
                      actions.saveEdit();
                    } else if (e.key === 'Escape') actions.cancelEdit();
                  }}
                />
                <div className="flex justify-end gap-1">
                  <Button size="sm" variant="ghost" onClick={actions.cancelEdit}>
                    Cancel
                  </Button>
                  <Button size="sm" disabled={editing.saving || editing.text.trim() === ''} onClick={actions.saveEdit}>
                    Save
                  </Button>
                </div>
              </div>
            ) : (
              <>
                <Markup content={m.content ?? ''} onQuote={actions.jumpToQuote} />
                {m.is_edited && <span className="text-[11px] opacity-70"> (edited)</span>}
              </>
            )}
            {(m.attachments ?? []).map((a, j) => {
              const url = absoluteUrl(a.file_url, serverUrl);
              if (a.file_type === 3)
                return (
                  <button key={j} type="button" aria-label={`Open ${a.file_name}`} className="mt-1 block" onClick={() => actions.fullscreen(url)}>
                    <img src={url} alt={a.file_name} className="max-h-60 rounded" onError={actions.mediaFailed} />
                  </button>
                );
              if (a.file_type === 2)
                return (
                  <audio key={j} controls className="mt-1" onError={actions.mediaFailed} aria-label={a.file_name}>
                    <source src={url} type={a.mime_type || 'audio/webm'} onError={actions.mediaFailed} />
                  </audio>
                );
              if (a.file_type === 4)
                return (
                  <video key={j} controls className="mt-1 max-h-60" onError={actions.mediaFailed} aria-label={a.file_name}>
                    <source src={url} type={a.mime_type?.startsWith('video/') ? a.mime_type : 'video/webm'} onError={actions.mediaFailed} />
                  </video>
                );
              return (
                <a key={j} href={url} target="_blank" rel="noopener noreferrer" className="mt-1 block underline">
                  {a.file_name}
                </a>
              );
            })}
          </div>
          <div className="mt-0.5 text-[11px] text-fg-muted">
            Sent {sentTime(m.created_at)}
            {seen && ` · Seen ${sentTime(seen)}`}
          </div>
          {m.id && (
            <div className={cx('flex gap-1 opacity-0 group-hover:opacity-100 focus-within:opacity-100', own && 'justify-end')}>
              <button type="button" className="text-xs text-fg-muted underline" onClick={() => actions.quote(m)}>
                Reply
              </button>
              <button type="button" className="text-xs text-fg-muted underline" onClick={() => actions.info(m)}>
                Message info
              </button>
              {own && (
                <>
                  <button type="button" className="text-xs text-fg-muted underline" onClick={() => actions.edit(m)}>
                    Edit message
                  </button>
                  <button
                    type="button"
                    aria-label="Delete message"
                    disabled={deleting}
                    className="text-xs text-danger-fg underline"
                    onClick={() => actions.remove(m)}
                  >
                    {deleting ? <Spinner /> : 'Delete message'}
                  </button>
                </>
              )}
            </div>
          )}
        </div>
      </article>
    </div>
  );
});

/** A message sent by the user that the server has not confirmed: "Sending…" (an attachment with its
 *  upload's progress), or failed with "Retry" and "Delete". */
export const OutboxRow = memo(function OutboxRow({
  entry,
  onRetry,
  onDiscard,
}: {
  entry: OutboxEntry;
  onRetry(id: string): void;
  onDiscard(id: string): void;
}) {
  const note = entry.view_type === NOTE_VIEW;
  const failed = entry.state === 'failed';
  return (
    <div className={ROW}>
      <article aria-label={failed ? 'Message not sent' : 'Message sending'} data-outbox={entry.state} className="my-2 flex flex-row-reverse gap-2">
        <div className="min-w-0 max-w-[75%] text-right">
          <div
            className={cx(
              'inline-block max-w-full rounded-lg px-3 py-2 text-left text-sm [overflow-wrap:anywhere]',
              note ? 'border border-amber-300 bg-amber-50 text-amber-950' : 'bg-sky-700 text-white',
              failed ? 'opacity-90 ring-2 ring-red-400' : 'opacity-70',
            )}
          >
            {note && <div className="mb-1 text-[11px] font-semibold text-amber-700 dark:text-amber-300">Internal note · agents only</div>}
            {entry.file && (
              <div className="mb-1 flex items-center gap-2">
                <Paperclip size={14} aria-hidden />
                <span className="min-w-0 truncate font-medium">{entry.file.name}</span>
                <span className="shrink-0 text-xs">{fileSize(entry.file.size)}</span>
              </div>
            )}
            {entry.file && !failed && entry.progress !== undefined && (
              <progress aria-label={`Upload of ${entry.file.name}`} max={1} value={entry.progress} className="block h-1 w-full" />
            )}
            {entry.content && <Markup content={entry.content} />}
          </div>
          <div className="mt-0.5 text-[11px] text-fg-muted" role={failed ? 'alert' : undefined}>
            {failed ? (
              <span className="inline-flex items-center gap-2">
                <span className="text-red-700 dark:text-red-400">
                  {entry.error ? `Not sent: ${entry.error}` : entry.file ? 'Not sent: the upload was cut off' : 'Not sent'}
                </span>
                {entry.error !== FILE_GONE && (
                  <button type="button" className="underline" onClick={() => onRetry(entry.client_id)}>
                    Retry
                  </button>
                )}
                <button type="button" className="underline" onClick={() => onDiscard(entry.client_id)}>
                  Delete
                </button>
              </span>
            ) : entry.file && entry.progress !== undefined ? (
              `Uploading… ${Math.round(entry.progress * 100)}%`
            ) : (
              'Sending…'
            )}
          </div>
        </div>
      </article>
    </div>
  );
});
