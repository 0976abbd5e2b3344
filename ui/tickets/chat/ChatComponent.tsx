// The conversation of one ticket: the model (history, live frames, outbox,
// re-sync) behind `useConversation`, and the parts that show it — connection
// state, message list, composer, message info and the media viewer.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from 'react';
import { useParams } from 'react-router';
import { accessTokenClaims, claimsUserId, currentBearer, getOrganization } from '../../session';
import { askConfirm } from '../../shell/confirm';
import { chatService } from './chatService';
import { Composer, type ComposeIntent, type ComposerQuote } from './Composer';
import type { ReplyContext } from '../saved-replies/savedReplies';
import { ConnectionStatus } from './ConnectionStatus';
import type { Connect } from './conversation';
import { MediaViewer } from './MediaViewer';
import { MessageInfo } from './MessageInfo';
import { MessageList } from './MessageList';
import type { EditState, RowActions } from './MessageRow';
import type { ChatMessage, ChatParticipant } from './types';
import type { PutFile } from './upload';
import { useConversation } from './useConversation';

export { EMOJI } from './Composer';

const BANNER_MS = 5000;
const MEDIA_RELOAD_MS = 60_000;

export interface ChatComponentProps {
  ticketId: string;
  /** Bearer for the socket; the request client's current one when absent. */
  token?: string;
  /** The current user's id; the access token's when absent. */
  currentUserId?: string;
  /** Each change reloads the history and scrolls to the end. */
  refreshTrigger?: number;
  /** The organization's nickname; the route's when absent. */
  nick?: string;
  /** Storage puts (tests replace it). */
  putFile?: PutFile;
  /** The chat socket (tests replace it). */
  connect?: Connect;
  /** A host screen that reads the ticket's participants itself shares its reader. */
  participants?: () => Promise<ChatParticipant[]>;
  /** What saved replies' placeholders stand for (empty values when absent). */
  replyContext?: ReplyContext;
  /** Moves the focus to the conversation when it opens (a ticket just opened). */
  focusOnOpen?: boolean;
  /** Puts the focus in the composer, in this mode, instead (opened to answer, r / n). */
  compose?: ComposeIntent;
}

const NO_CONTEXT: ReplyContext = { requesterFirstName: '', ticketNumber: '', agentName: '' };

export function ChatComponent({
  ticketId,
  token: tokenProp,
  currentUserId,
  refreshTrigger = 0,
  nick: nickProp,
  putFile,
  connect,
  replyContext = NO_CONTEXT,
  focusOnOpen = false,
  participants,
  compose,
}: ChatComponentProps) {
  const routeNick = useParams().organization_nickname;
  const nick = nickProp ?? routeNick ?? '';
  const serverUrl = String(getOrganization(nick)?.server_url ?? '');
  const token = tokenProp || currentBearer();
  const me = currentUserId ?? claimsUserId(accessTokenClaims()) ?? null;
  // Everything of one ticket starts afresh for another. A renewed bearer does not: the
  // socket reads the stored one when it reconnects.
  return (
    <ChatView
      key={`${nick}\n${ticketId}\n${serverUrl}\n${token ? 'signed-in' : ''}`}
      nick={nick}
      ticketId={ticketId}
      serverUrl={serverUrl}
      token={token}
      me={me}
      refreshTrigger={refreshTrigger}
      putFile={putFile}
      connect={connect}
      participants={participants}
      replyContext={replyContext}
      focusOnOpen={focusOnOpen}
      compose={compose}
    />
  );
}

interface ChatViewProps {
  nick: string;
  ticketId: string;
  serverUrl: string;
  token: string;
  me: string | null;
  refreshTrigger: number;
  putFile?: PutFile;
  connect?: Connect;
  participants?: () => Promise<ChatParticipant[]>;
  replyContext: ReplyContext;
  focusOnOpen: boolean;
  compose?: ComposeIntent;
}

function ChatView({ nick, ticketId, serverUrl, token, me, refreshTrigger, putFile, connect, participants, replyContext, focusOnOpen, compose }: ChatViewProps) {
  const { model, state } = useConversation({ nick, ticketId, serverUrl, token, connect, putFile, participants });
  const [banner, setBanner] = useState<string | null>(null);
  const [quote, setQuote] = useState<ComposerQuote>(null);
  const [editing, setEditing] = useState<EditState | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [info, setInfo] = useState<ChatMessage | null>(null);
  const [fullscreen, setFullscreen] = useState<string | null>(null);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const [dropped, setDropped] = useState<File | null>(null);
  const [endSignal, setEndSignal] = useState(0);
  const mediaReloadAt = useRef(0);
  const live = !!(ticketId && token && nick && serverUrl);
  const sectionRef = useRef<HTMLElement>(null);
  useEffect(() => {
    // The composer takes the focus itself when asked to.
    if (focusOnOpen && !compose) sectionRef.current?.focus({ preventScroll: true });
    // Once, when this ticket's conversation opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const showBanner = useCallback((text: string) => setBanner(text), []);
  useEffect(() => {
    if (!banner) return;
    const t = setTimeout(() => setBanner(null), BANNER_MS);
    return () => clearTimeout(t);
  }, [banner]);

  const firstTrigger = useRef(refreshTrigger);
  useEffect(() => {
    if (refreshTrigger === firstTrigger.current) return;
    firstTrigger.current = refreshTrigger;
    void model.loadHistory().then(() => setEndSignal((n) => n + 1));
  }, [refreshTrigger, model]);

  // --- edit, delete, quote ------------------------------------------------------

  const saveEdit = async () => {
    if (!editing || editing.text.trim() === '' || editing.saving) return;
    setEditing({ ...editing, saving: true });
    try {
      const text = editing.text.trim();
      const a = await chatService.editMessage(nick, ticketId, editing.id, text);
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      model.edited(editing.id, text);
      setEditing(null);
    } catch (e) {
      console.error('Edit failed', e);
      setEditing((x) => (x ? { ...x, saving: false } : x));
    }
  };

  const remove = async (m: ChatMessage) => {
    if (!m.id) return;
    const ok = await askConfirm('Delete this message?', { confirmText: 'Delete', destructive: true });
    if (!ok) return;
    setDeleting(m.id);
    try {
      const a = await chatService.deleteMessage(nick, ticketId, m.id);
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      model.deleted(m.id);
    } catch (e) {
      console.error('Delete failed', e);
    } finally {
      setDeleting(null);
    }
  };

  const jumpToQuote = (quoted: string) => {
    const i = quoted.indexOf(': ');
    if (i < 0) return;
    const name = quoted.slice(0, i);
    const start = quoted.slice(i + 2, i + 2 + 60);
    const target = model.get().messages.find((m) => (m.sender_name || 'Unknown') === name && (m.content ?? '').startsWith(start));
    if (!target?.id) return;
    document.getElementById(`chat-message-${target.id}`)?.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
    setHighlight(target.id);
    setTimeout(() => setHighlight((h) => (h === target.id ? null : h)), 1500);
  };

  const mediaFailed = () => {
    const now = Date.now();
    if (now - mediaReloadAt.current < MEDIA_RELOAD_MS) return;
    mediaReloadAt.current = now;
    void model.loadHistory();
  };

  // The rows get one set of handlers for good, which call the current ones.
  const latest = useRef({ saveEdit, remove, jumpToQuote, mediaFailed });
  useLayoutEffect(() => {
    latest.current = { saveEdit, remove, jumpToQuote, mediaFailed };
  });
  const rowActions = useMemo<RowActions>(
    () => ({
      quote: (m) => setQuote({ id: m.id, senderName: m.sender_name, content: m.content }),
      info: (m) => setInfo(m),
      edit: (m) => setEditing({ id: m.id!, text: m.content ?? '', saving: false }),
      editText: (text) => setEditing((e) => (e ? { ...e, text } : e)),
      cancelEdit: () => setEditing(null),
      saveEdit: () => void latest.current.saveEdit(),
      remove: (m) => void latest.current.remove(m),
      jumpToQuote: (quoted) => latest.current.jumpToQuote(quoted),
      mediaFailed: () => latest.current.mediaFailed(),
      fullscreen: (url) => setFullscreen(url),
    }),
    [],
  );
  const retry = useCallback((id: string) => model.retry(id), [model]);
  const discard = useCallback((id: string) => model.discard(id), [model]);

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    const f = e.dataTransfer.files?.[0];
    if (f) setDropped(f);
  };

  return (
    <section
      ref={sectionRef}
      tabIndex={-1}
      aria-label="Conversation"
      className="relative flex h-full min-h-0 flex-col outline-none focus-visible:ring-2 focus-visible:ring-violet-500"
      onDragOver={(e) => {
        if (e.dataTransfer?.types?.includes('Files')) {
          e.preventDefault();
          setDragging(true);
        }
      }}
      onDragLeave={(e) => {
        if (e.currentTarget === e.target) setDragging(false);
      }}
      onDrop={onDrop}
    >
      {live && <ConnectionStatus state={state.connection} retryAt={state.retryAt} />}
      <MessageList
        messages={state.messages}
        outbox={state.outbox}
        participants={state.participants}
        me={me}
        loading={state.loading}
        hasMore={state.hasMore}
        loadingOlder={state.loadingOlder}
        onLoadOlder={() => model.loadOlder()}
        editing={editing}
        deleting={deleting}
        highlight={highlight}
        serverUrl={serverUrl}
        actions={rowActions}
        onRetry={retry}
        onDiscard={discard}
        endSignal={endSignal}
      />

      {dragging && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center bg-sky-50/80 text-sm font-medium text-sky-800">
          Drop file to upload
        </div>
      )}

      {banner && (
        <div
          role="alert"
          className="mx-3 mb-1 flex items-center justify-between gap-2 rounded bg-red-50 px-3 py-1 text-sm text-red-800 dark:bg-red-950/50 dark:text-red-200"
        >
          <span className="min-w-0 [overflow-wrap:anywhere]">{banner}</span>
          <button type="button" className="text-xs underline" onClick={() => setBanner(null)}>
            Dismiss
          </button>
        </div>
      )}

      <Composer
        nick={nick}
        ticketId={ticketId}
        participants={state.participants}
        connected={state.connection === 'live'}
        quote={quote}
        setQuote={setQuote}
        onSendText={(text, note) => model.send(text, note)}
        onSendFile={(file, caption) => model.sendFile(file, caption)}
        showBanner={showBanner}
        dropped={dropped}
        replyContext={replyContext}
        compose={compose}
        onLeave={() => sectionRef.current?.focus({ preventScroll: true })}
      />

      {info && <MessageInfo message={info} participants={state.participants} me={me} onClose={() => setInfo(null)} />}
      <MediaViewer url={fullscreen} onClose={() => setFullscreen(null)} />
    </section>
  );
}
