// The conversation of one ticket: history with paging, the chat socket, the
// composer (reply or note, quote, mentions, inline formatting, emoji, file,
// voice message), edit and delete of one's own messages, read receipts.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { useParams } from 'react-router';
import { accessTokenClaims, claimsUserId, currentBearer, getOrganization } from '../../session';
import { askConfirm } from '../../shell/confirm';
import { Button, Dialog, Spinner, cx } from '../../kit';
import { chatService, historyPage } from './chatService';
import {
  absoluteUrl, captionFor, composeText, dayKey, dayLabel, fileSize, inlineFormat, mentionMatches, mentionQuery, participantName, quotePreview,
  readers, seenAt, sentTime, textFileName, utf8Size, type Quote,
} from './compose';
import { applyFormat, caretText, insertMention, insertText, serialize } from './editor';
import { Markup } from './markup';
import { startRecording, type Recording } from './recorder';
import { connectChat, chatSocketUrl, type ChatConnection } from './socket';
import { systemText } from './system';
import { FILE_ACCEPT, MAX_FILE_BYTES, MAX_FILE_MB, MAX_TEXT_BYTES, NOTE_VIEW, PAGE_SIZE, SYSTEM_MESSAGE, type ChatMessage, type ChatParticipant } from './types';
import { uploadFiles, type PutFile } from './upload';
import { clock } from './wav';

export const EMOJI = ['👍', '🙏', '✅', '🎉', '😊', '😅', '🔥', '💡', '⚠️', '❤️', '😂', '👀'];
const BANNER_MS = 5000;
const PARTICIPANT_REFRESH_MS = 15_000;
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
}

type Mode = 'reply' | 'note';

function tooLargeText(file: File): string {
  return `"${file.name}" is too large (${fileSize(file.size)}). Maximum allowed size is ${MAX_FILE_MB} MB.`;
}

export function ChatComponent({ ticketId, token: tokenProp, currentUserId, refreshTrigger = 0, nick: nickProp, putFile }: ChatComponentProps) {
  const routeNick = useParams().organization_nickname;
  const nick = nickProp ?? routeNick ?? '';
  const serverUrl = String(getOrganization(nick)?.server_url ?? '');
  const token = tokenProp || currentBearer();
  const me = currentUserId ?? claimsUserId(accessTokenClaims()) ?? null;

  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [participants, setParticipants] = useState<ChatParticipant[]>([]);
  const [page, setPage] = useState(1);
  const [hasMore, setHasMore] = useState(false);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [loading, setLoading] = useState(false);
  const [connected, setConnected] = useState(false);
  const [banner, setBanner] = useState<string | null>(null);
  const [mode, setMode] = useState<Mode>('reply');
  const [quote, setQuote] = useState<(Quote & { id?: string }) | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [empty, setEmpty] = useState(true);
  const [mention, setMention] = useState<{ query: string; index: number } | null>(null);
  const [emojiOpen, setEmojiOpen] = useState(false);
  const [dragging, setDragging] = useState(false);
  const [recording, setRecording] = useState<{ seconds: number } | null>(null);
  const [preview, setPreview] = useState<{ file: File; url: string; seconds: number } | null>(null);
  const [editing, setEditing] = useState<EditState | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [info, setInfo] = useState<ChatMessage | null>(null);
  const [fullscreen, setFullscreen] = useState<string | null>(null);
  const [highlight, setHighlight] = useState<string | null>(null);

  const listRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const socketRef = useRef<ChatConnection | null>(null);
  const savedRange = useRef<Range | null>(null);
  const restoreOffset = useRef<number | null>(null);
  const recorderRef = useRef<Recording | null>(null);
  const mediaReloadAt = useRef(0);
  const messagesRef = useRef(messages);
  useLayoutEffect(() => {
    messagesRef.current = messages;
  });
  const [hasSocket, setHasSocket] = useState(false);
  const sessionRef = useRef(0);

  const showBanner = useCallback((text: string) => setBanner(text), []);
  useEffect(() => {
    if (!banner) return;
    const t = setTimeout(() => setBanner(null), BANNER_MS);
    return () => clearTimeout(t);
  }, [banner]);

  const loadParticipants = useCallback(() => {
    if (!nick || !ticketId) return;
    chatService.participants(nick, ticketId).then(setParticipants, (e) => console.error('Failed to fetch participants:', e));
  }, [nick, ticketId]);

  const loadHistory = useCallback(async () => {
    if (!nick || !ticketId) return;
    const session = sessionRef.current;
    setLoading(true);
    loadParticipants();
    try {
      const a = await chatService.messages(nick, ticketId, 1, PAGE_SIZE);
      if (session !== sessionRef.current) return;
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      const { items, total } = historyPage(a.body);
      setMessages([...items].reverse());
      setHasMore(total > PAGE_SIZE);
      setPage(1);
    } catch (e) {
      console.error('Failed to fetch history:', e);
    } finally {
      if (session === sessionRef.current) setLoading(false);
    }
  }, [nick, ticketId, loadParticipants]);

  // While the view travels to the end by itself (a smooth scroll starts at the top on first
  // load), its scroll events pass near the top without the reader asking for older messages.
  const scrollingToEnd = useRef(false);
  const scrollToEnd = useCallback((smooth = false) => {
    const el = listRef.current;
    if (!el) return;
    if (el.scrollHeight - el.clientHeight - el.scrollTop > 1) scrollingToEnd.current = true;
    el.scrollTo?.({ top: el.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
  }, []);
  const readerScrolls = () => {
    scrollingToEnd.current = false;
  };

  // Start: history, then the socket; leaving closes it with its handlers detached.
  useEffect(() => {
    if (!ticketId || !token || !nick || !serverUrl) return;
    sessionRef.current += 1;
    // Another ticket: nothing of the previous one may stay on screen.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setMessages([]);
    let conn: ChatConnection | null = null;
    let live = true;
    const scroll = setTimeout(() => scrollToEnd(), 100);
    void loadHistory().then(() => {
      if (!live) return;
      // Reconnects read the stored bearer again: it may have been refreshed meanwhile.
      let first = true;
      const address = () => {
        const bearer = first ? token : currentBearer() || token;
        first = false;
        return chatSocketUrl(serverUrl, ticketId, bearer);
      };
      conn = connectChat(address, {
        onOpen: () => setConnected(true),
        onClose: () => setConnected(false),
        onMessage: (m) => {
          if (m.id !== undefined && messagesRef.current.some((x) => x.id === m.id)) return;
          if (m.content === undefined && m.attachments === undefined) return; // not a message
          setMessages((list) => (m.id !== undefined && list.some((x) => x.id === m.id) ? list : [...list, m]));
        },
      });
      socketRef.current = conn;
      setHasSocket(true);
    });
    return () => {
      live = false;
      clearTimeout(scroll);
      conn?.close();
      socketRef.current = null;
      setHasSocket(false);
      setConnected(false);
    };
  }, [ticketId, token, nick, serverUrl, loadHistory, scrollToEnd]);

  useEffect(() => {
    if (!ticketId || !nick) return;
    const t = setInterval(loadParticipants, PARTICIPANT_REFRESH_MS);
    return () => clearInterval(t);
  }, [ticketId, nick, loadParticipants]);

  const firstTrigger = useRef(refreshTrigger);
  useEffect(() => {
    if (refreshTrigger === firstTrigger.current) return;
    firstTrigger.current = refreshTrigger;
    void loadHistory().then(() => scrollToEnd(true));
  }, [refreshTrigger, loadHistory, scrollToEnd]);

  // A change in the number of messages scrolls to the end, unless older ones were just put before.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    if (restoreOffset.current !== null) {
      const offset = restoreOffset.current;
      restoreOffset.current = null;
      requestAnimationFrame(() => {
        scrollingToEnd.current = false;
        el.scrollTop = el.scrollHeight - offset;
      });
      return;
    }
    scrollToEnd(true);
  }, [messages.length, scrollToEnd]);

  const loadOlder = useCallback(async () => {
    if (!hasMore || loadingOlder || !nick) return;
    setLoadingOlder(true);
    const session = sessionRef.current;
    try {
      const next = page + 1;
      const a = await chatService.messages(nick, ticketId, next, PAGE_SIZE);
      if (session !== sessionRef.current) return;
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      const { items, total } = historyPage(a.body);
      if (items.length === 0) {
        setHasMore(false);
        return;
      }
      const el = listRef.current;
      restoreOffset.current = el ? el.scrollHeight - el.scrollTop : null;
      const shown = messagesRef.current;
      const ids = new Set(shown.map((m) => m.id).filter(Boolean));
      const older = [...items].reverse().filter((m) => !m.id || !ids.has(m.id));
      setMessages([...older, ...shown]);
      setHasMore(shown.length + older.length < total);
      setPage(next);
    } catch (e) {
      console.error('Failed to load more messages:', e);
    } finally {
      setLoadingOlder(false);
    }
  }, [hasMore, loadingOlder, nick, page, ticketId]);

  // --- composer ---------------------------------------------------------------

  const clearBox = () => {
    if (boxRef.current) boxRef.current.innerHTML = '';
    setEmpty(true);
    setMention(null);
  };

  const pickFile = (f: File | undefined | null) => {
    if (!f) return;
    if (f.size > MAX_FILE_BYTES) {
      showBanner(tooLargeText(f));
      setFile(null);
      if (fileRef.current) fileRef.current.value = '';
      return;
    }
    setFile(f);
  };

  const upload = async (f: File, typed: string) => {
    if (mode === 'note') return showBanner('Notes are text only. Switch to Reply to send a file or voice message to the customer.');
    if (f.size > MAX_FILE_BYTES) {
      setFile(null);
      return showBanner(tooLargeText(f));
    }
    setBusy(true);
    setProgress(0);
    try {
      const r = await uploadFiles(nick, ticketId, [f], captionFor(typed, f.type), {
        onProgress: (x) => setProgress(x),
        put: putFile,
      });
      if (r.status === 'error') showBanner(r.tooLarge ? 'File is too large. Please try a smaller file.' : r.message);
      else if (r.status === 'ok') {
        clearBox();
        setFile(null);
        setQuote(null);
        setPreview(null);
        if (fileRef.current) fileRef.current.value = '';
        await loadHistory();
      }
    } catch {
      showBanner('Upload failed due to a network error. Please try again.');
    } finally {
      setBusy(false);
      setProgress(null);
    }
  };

  const send = async (withFile: File | null = file) => {
    if (busy) return;
    const typed = boxRef.current ? serialize(boxRef.current) : '';
    if (typed.trim() === '' && !withFile && !quote) return;
    const conn = socketRef.current;
    if (!conn) return;
    if (!conn.isOpen()) return showBanner('Reconnecting to chat — your message was not sent. Try again in a moment.');
    if (withFile) return upload(withFile, composeText(typed, quote));
    const text = composeText(typed, quote);
    if (utf8Size(text) > MAX_TEXT_BYTES) {
      if (mode === 'note') return showBanner('This note is too long. Shorten it, or split it into more than one note.');
      const ok = await askConfirm('This message is too large to send as a normal message. Would you like to send it as a text file instead?', {
        title: 'Message is too long', confirmText: 'Send as text file', cancelText: 'Cancel',
      });
      if (!ok) return;
      const f = new File([text], textFileName(), { type: 'text/plain' });
      setBusy(true);
      setProgress(0);
      try {
        const r = await uploadFiles(nick, ticketId, [f], 'Message sent as a text file', { onProgress: setProgress, put: putFile });
        if (r.status === 'error') showBanner(r.tooLarge ? 'File is too large. Please try a smaller file.' : r.message);
        else if (r.status === 'ok') {
          clearBox();
          setQuote(null);
          await loadHistory();
        }
      } catch {
        showBanner('Upload failed due to a network error. Please try again.');
      } finally {
        setBusy(false);
        setProgress(null);
      }
      return;
    }
    conn.send(mode === 'note' ? { content: text, type: 1, view_type: NOTE_VIEW } : { content: text, type: 1 });
    clearBox();
    setQuote(null);
  };

  const mentionList = mention ? mentionMatches(participants, mention.query) : [];

  const chooseMention = (p: ChatParticipant) => {
    const at = boxRef.current ? caretText(boxRef.current) : null;
    if (!at || !mention) return setMention(null);
    insertMention(at, mention.query.length, participantName(p));
    setMention(null);
    setEmpty(false);
  };

  const onBoxInput = () => {
    const box = boxRef.current;
    if (!box) return;
    setEmpty(serialize(box).trim() === '');
    const at = caretText(box);
    const q = at ? mentionQuery(at.before) : null;
    setMention(q === null ? null : { query: q, index: 0 });
  };

  const onBoxKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (mention && mentionList.length > 0) {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const d = e.key === 'ArrowDown' ? 1 : -1;
        setMention({ ...mention, index: (mention.index + d + mentionList.length) % mentionList.length });
        return;
      }
      if (e.key === 'Enter' || e.key === 'Tab') {
        e.preventDefault();
        chooseMention(mentionList[mention.index] ?? mentionList[0]);
        return;
      }
    }
    if (e.key === 'Escape') {
      if (mention) setMention(null);
      else if (quote) setQuote(null);
      return;
    }
    if (e.key === ' ' && boxRef.current) {
      const at = caretText(boxRef.current);
      const f = at ? inlineFormat(at.before) : null;
      if (at && f) {
        e.preventDefault();
        applyFormat(at, f.length, f.format, f.text);
        return;
      }
    }
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      void send();
    }
  };

  const saveRange = () => {
    const sel = document.getSelection();
    if (sel && sel.rangeCount > 0 && boxRef.current?.contains(sel.getRangeAt(0).startContainer)) savedRange.current = sel.getRangeAt(0).cloneRange();
  };

  const addEmoji = (emoji: string) => {
    if (!boxRef.current) return;
    insertText(boxRef.current, savedRange.current, emoji);
    saveRange();
    setEmpty(false);
    setEmojiOpen(false);
  };

  // --- voice ----------------------------------------------------------------

  useEffect(() => {
    if (!recording) return;
    const t = setInterval(() => setRecording((r) => (r ? { seconds: r.seconds + 1 } : r)), 1000);
    return () => clearInterval(t);
  }, [recording !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => () => recorderRef.current?.cancel(), []);
  useEffect(() => () => {
    if (preview) URL.revokeObjectURL(preview.url);
  }, [preview]);

  const record = async () => {
    try {
      recorderRef.current = await startRecording();
      setRecording({ seconds: 0 });
    } catch (e) {
      showBanner((e as Error).message);
    }
  };
  const stopRecording = () => {
    const r = recorderRef.current;
    recorderRef.current = null;
    const seconds = recording?.seconds ?? 0;
    setRecording(null);
    const f = r?.stop() ?? null;
    if (f) setPreview({ file: f, url: URL.createObjectURL(f), seconds });
  };
  const cancelRecording = () => {
    recorderRef.current?.cancel();
    recorderRef.current = null;
    setRecording(null);
  };

  // --- edit, delete, quote ------------------------------------------------------

  const saveEdit = async () => {
    if (!editing || editing.text.trim() === '' || editing.saving) return;
    setEditing({ ...editing, saving: true });
    try {
      const a = await chatService.editMessage(nick, ticketId, editing.id, editing.text.trim());
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      const text = editing.text.trim();
      setMessages((list) => list.map((m) => (m.id === editing.id ? { ...m, content: text, is_edited: true } : m)));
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
      setMessages((list) => list.filter((x) => x.id !== m.id));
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
    const target = messagesRef.current.find((m) => (m.sender_name || 'Unknown') === name && (m.content ?? '').startsWith(start));
    if (!target?.id) return;
    document.getElementById(`chat-message-${target.id}`)?.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
    setHighlight(target.id);
    setTimeout(() => setHighlight((h) => (h === target.id ? null : h)), 1500);
  };

  const mediaFailed = () => {
    const now = Date.now();
    if (now - mediaReloadAt.current < MEDIA_RELOAD_MS) return;
    mediaReloadAt.current = now;
    void loadHistory();
  };

  // The rows get one set of handlers for good, which call the current ones.
  const latest = useRef({ saveEdit, remove, jumpToQuote, mediaFailed });
  useLayoutEffect(() => {
    latest.current = { saveEdit, remove, jumpToQuote, mediaFailed };
  });
  const rowActions = useMemo<RowActions>(() => ({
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
  }), []);
  const days = useMemo(() => messages.map((m) => dayKey(m.created_at)), [messages]);

  // --- rendering -----------------------------------------------------------------

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    pickFile(e.dataTransfer.files?.[0]);
  };

  return (
    <section
      aria-label="Conversation"
      className="relative flex h-full min-h-0 flex-col"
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
      {!connected && hasSocket && (
        <div role="status" className="bg-amber-50 px-3 py-1 text-xs text-amber-800">
          Reconnecting to chat… new messages can't be sent until this reconnects.
        </div>
      )}
      <div
        ref={listRef}
        className="min-h-0 flex-1 overflow-y-auto px-2.5 py-2"
        onScroll={(e) => {
          const el = e.currentTarget;
          if (scrollingToEnd.current) {
            if (el.scrollHeight - el.clientHeight - el.scrollTop <= 1) scrollingToEnd.current = false;
            return;
          }
          if (el.scrollTop < 80) void loadOlder();
        }}
        onScrollEnd={(e) => {
          // Rows measured on the way in can move the end: finish the trip there.
          const el = e.currentTarget;
          if (scrollingToEnd.current && el.scrollHeight - el.clientHeight - el.scrollTop > 1) el.scrollTop = el.scrollHeight;
          scrollingToEnd.current = false;
        }}
        // The reader takes over.
        onWheel={readerScrolls}
        onTouchStart={readerScrolls}
        onPointerDown={readerScrolls}
        onKeyDown={readerScrolls}
      >
        {hasMore && (
          <div className="my-2 text-center">
            {loadingOlder ? (
              <span className="text-xs text-slate-500">Loading older messages...</span>
            ) : (
              <Button variant="ghost" size="sm" onClick={() => void loadOlder()}>Load older messages</Button>
            )}
          </div>
        )}
        {messages.length === 0 && !loading && <p className="my-8 text-center text-sm text-slate-500">No messages yet. Start the conversation!</p>}
        {messages.map((m, i) => {
          const day = days[i];
          const separator = day !== '' && day !== (i > 0 ? days[i - 1] : '') ? dayLabel(m.created_at!) : null;
          const own = !!me && m.sender_id === me;
          return (
            <MessageRow
              key={m.id ?? `i${i}`}
              message={m}
              separator={separator}
              own={own}
              seen={own && m.type !== SYSTEM_MESSAGE ? seenAt(m, participants, me) : null}
              highlighted={!!m.id && highlight === m.id}
              editing={editing && editing.id === m.id ? editing : null}
              deleting={!!m.id && deleting === m.id}
              serverUrl={serverUrl}
              actions={rowActions}
            />
          );
        })}
      </div>

      {dragging && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center bg-sky-50/80 text-sm font-medium text-sky-800">Drop file to upload</div>
      )}

      {banner && (
        <div role="alert" className="mx-3 mb-1 flex items-center justify-between gap-2 rounded bg-red-50 px-3 py-1 text-sm text-red-800">
          <span>{banner}</span>
          <button type="button" className="text-xs underline" onClick={() => setBanner(null)}>Dismiss</button>
        </div>
      )}

      <div className="border-t border-slate-200 p-2">
        {quote && (
          <div className="mb-1 flex items-start justify-between rounded bg-slate-50 px-2 py-1 text-xs">
            <div>
              <div className="font-medium">Replying to {quote.senderName || 'Unknown'}</div>
              <div className="text-slate-600">{quotePreview(quote.content)}</div>
            </div>
            <button type="button" aria-label="Cancel reply" onClick={() => setQuote(null)}>×</button>
          </div>
        )}
        {file && (
          <div className="mb-1 flex items-center gap-2 rounded bg-slate-50 px-2 py-1 text-xs">
            <span className="truncate">{file.name}</span>
            {progress !== null ? (
              <>
                <span>{Math.round(progress * 100)}%</span>
                <progress aria-label="Upload progress" max={1} value={progress} className="h-1 flex-1" />
              </>
            ) : (
              <span className="text-slate-500">{fileSize(file.size)}</span>
            )}
            <button type="button" aria-label="Remove file" disabled={busy} onClick={() => { setFile(null); if (fileRef.current) fileRef.current.value = ''; }}>×</button>
          </div>
        )}
        {recording && (
          <div className="mb-1 flex items-center gap-2 text-sm">
            <Button size="sm" variant="ghost" onClick={cancelRecording}>Cancel</Button>
            <span>{clock(recording.seconds)}</span>
            <span className="text-red-600">Recording…</span>
            <Button size="sm" onClick={stopRecording}>Stop</Button>
          </div>
        )}
        {preview && <VoicePreview preview={preview} busy={busy} onDelete={() => setPreview(null)} onSend={() => { setFile(preview.file); void send(preview.file); }} />}
        <div className="mb-1 flex gap-1" role="group" aria-label="Message kind">
          {(['reply', 'note'] as const).map((k) => (
            <button
              key={k}
              type="button"
              aria-pressed={mode === k}
              className={cx('rounded px-2 py-0.5 text-xs', mode === k ? (k === 'note' ? 'bg-amber-100 text-amber-900' : 'bg-sky-100 text-sky-900') : 'text-slate-600')}
              onClick={() => setMode(k)}
            >
              {k === 'reply' ? 'Reply' : 'Note'}
            </button>
          ))}
        </div>
        <div className="relative">
          <div
            ref={boxRef}
            role="textbox"
            aria-multiline="true"
            aria-label={mode === 'note' ? 'Add an internal note...' : 'Type a message...'}
            data-placeholder={mode === 'note' ? 'Add an internal note...' : 'Type a message...'}
            contentEditable
            suppressContentEditableWarning
            className={cx(
              'max-h-40 min-h-[2.5rem] overflow-y-auto rounded border px-2 py-1 text-sm outline-none focus:ring-2',
              mode === 'note' ? 'border-amber-300 bg-amber-50/50' : 'border-slate-300',
              empty && 'before:pointer-events-none before:text-slate-400 before:content-[attr(data-placeholder)]',
            )}
            onInput={onBoxInput}
            onKeyDown={onBoxKey}
            onKeyUp={saveRange}
            onMouseUp={saveRange}
            onBlur={saveRange}
            onPaste={(e) => {
              // Only text comes in: pasted markup would bring foreign elements.
              e.preventDefault();
              const text = e.clipboardData.getData('text/plain');
              if (text && boxRef.current) {
                saveRange();
                insertText(boxRef.current, savedRange.current, text);
                onBoxInput();
              }
            }}
          />
          {mention && mentionList.length > 0 && (
            <ul role="listbox" aria-label="Mention a participant" className="absolute bottom-full left-0 z-10 mb-1 w-64 rounded border border-slate-200 bg-white py-1 shadow">
              {mentionList.map((p, i) => (
                <li
                  key={p.user_id ?? i}
                  role="option"
                  aria-selected={i === mention.index}
                  className={cx('cursor-pointer px-2 py-1 text-sm', i === mention.index && 'bg-sky-50')}
                  onMouseDown={(e) => {
                    e.preventDefault();
                    chooseMention(p);
                  }}
                >
                  <span className="mr-1 font-semibold">{participantName(p).charAt(0).toUpperCase()}</span>
                  {participantName(p)} <span className="text-xs text-slate-500">{p.user_email ?? p.email}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="mt-1 flex items-center gap-1">
          <div className="relative">
            <Button size="sm" variant="ghost" aria-label="Emoji" aria-expanded={emojiOpen} onClick={() => setEmojiOpen((o) => !o)}>☺</Button>
            {emojiOpen && (
              <div role="menu" aria-label="Emoji" className="absolute bottom-full left-0 z-10 mb-1 grid w-48 grid-cols-6 gap-1 rounded border border-slate-200 bg-white p-1 shadow">
                {EMOJI.map((x) => (
                  <button key={x} type="button" role="menuitem" aria-label={x} className="rounded p-1 hover:bg-slate-100" onMouseDown={(e) => e.preventDefault()} onClick={() => addEmoji(x)}>
                    {x}
                  </button>
                ))}
              </div>
            )}
          </div>
          <Button size="sm" variant="ghost" aria-label="Attach File" title="Attach File" onClick={() => fileRef.current?.click()}>📎</Button>
          <input
            ref={fileRef}
            type="file"
            hidden
            accept={FILE_ACCEPT}
            aria-label="File to attach"
            onChange={(e) => pickFile(e.target.files?.[0])}
          />
          <Button size="sm" variant="ghost" aria-label="Record voice message" title="Record voice message" disabled={!!recording} onClick={() => void record()}>🎤</Button>
          <span className="flex-1" />
          <Button
            size="sm"
            aria-label="Send"
            title={connected ? 'Send' : 'Reconnecting to chat…'}
            disabled={busy || (empty && !file && !quote)}
            onClick={() => void send()}
          >
            {busy ? <Spinner /> : 'Send'}
          </Button>
        </div>
      </div>

      {info && <MessageInfo message={info} participants={participants} me={me} onClose={() => setInfo(null)} />}
      {fullscreen && (
        <Dialog open onOpenChange={(o) => !o && setFullscreen(null)} title="Fullscreen view">
          <img src={fullscreen} alt="" className="max-h-[80vh] max-w-full" />
        </Dialog>
      )}
    </section>
  );
}

interface EditState {
  id: string;
  text: string;
  saving: boolean;
}

/** What a message row can ask of the conversation; one object for the component's life. */
interface RowActions {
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
const MessageRow = memo(function MessageRow({ message: m, separator, own, seen, highlighted, editing, deleting, serverUrl, actions }: MessageRowProps) {
  const day = separator === null ? null : <div className="my-3 text-center text-xs text-slate-500" role="separator">{separator}</div>;
  if (m.type === SYSTEM_MESSAGE)
    return (
      <div className={ROW}>
        {day}
        <p id={m.id ? `chat-message-${m.id}` : undefined} className="my-2 text-center text-xs text-slate-600">
          {systemText(m.content ?? '', m.sender_name)} <span className="text-slate-400">{sentTime(m.created_at)}</span>
        </p>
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
        <div className={cx('max-w-[75%]', own && 'text-right')}>
          {!own && <div className="text-xs font-medium text-slate-600">{m.sender_name || 'Unknown User'}</div>}
          <div
            className={cx(
              'inline-block rounded-lg px-3 py-2 text-left text-sm',
              note ? 'border border-amber-300 bg-amber-50 text-amber-950' : own ? 'bg-sky-600 text-white' : 'bg-slate-100 text-slate-900',
              highlighted && 'ring-2 ring-yellow-400',
            )}
          >
            {note && <div className="mb-1 text-[11px] font-semibold text-amber-700">Internal note · agents only</div>}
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
                  <Button size="sm" variant="ghost" onClick={actions.cancelEdit}>Cancel</Button>
                  <Button size="sm" disabled={editing.saving || editing.text.trim() === ''} onClick={actions.saveEdit}>Save</Button>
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
          <div className="mt-0.5 text-[11px] text-slate-500">
            Sent {sentTime(m.created_at)}
            {seen && ` · Seen ${sentTime(seen)}`}
          </div>
          {m.id && (
            <div className={cx('flex gap-1 opacity-0 group-hover:opacity-100 focus-within:opacity-100', own && 'justify-end')}>
              <button type="button" className="text-xs text-slate-600 underline" onClick={() => actions.quote(m)}>
                Reply
              </button>
              <button type="button" className="text-xs text-slate-600 underline" onClick={() => actions.info(m)}>
                Message info
              </button>
              {own && (
                <>
                  <button type="button" className="text-xs text-slate-600 underline" onClick={() => actions.edit(m)}>
                    Edit message
                  </button>
                  <button type="button" aria-label="Delete message" disabled={deleting} className="text-xs text-red-600 underline" onClick={() => actions.remove(m)}>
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

function VoicePreview({ preview, busy, onDelete, onSend }: { preview: { url: string; seconds: number }; busy: boolean; onDelete(): void; onSend(): void }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  return (
    <div className="mb-1 flex items-center gap-2 text-sm">
      <audio ref={audio} src={preview.url} onEnded={() => setPlaying(false)} />
      <Button
        size="sm"
        variant="ghost"
        onClick={() => {
          if (!audio.current) return;
          if (playing) audio.current.pause();
          else void audio.current.play();
          setPlaying(!playing);
        }}
      >
        {playing ? 'Pause' : 'Play'}
      </Button>
      <span>{clock(preview.seconds)}</span>
      <Button size="sm" variant="ghost" onClick={onDelete}>Delete</Button>
      <Button size="sm" disabled={busy} onClick={onSend}>Send voice message</Button>
    </div>
  );
}

function MessageInfo({ message, participants, me, onClose }: { message: ChatMessage; participants: ChatParticipant[]; me: string | null; onClose(): void }) {
  const { read, unread } = readers(message, participants, me);
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()} title="Message Info">
      <div className="space-y-2 text-sm">
        <div className="rounded bg-slate-50 p-2">{message.content?.trim() ? <Markup content={message.content} /> : '—'}</div>
        <div className="text-xs text-slate-500">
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
                  {participantName(p)} <span className="text-xs text-slate-500">Read {sentTime(p.last_read_at ?? undefined)}</span>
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
