// The composer: reply or note, the rich text box with mentions and inline
// formatting, emoji, the quote, a file or voice message, and the send rules.
// What is typed is kept as the ticket's draft until it is sent.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import MessageSquareText from 'lucide-react/icons/message-square-text';
import Mic from 'lucide-react/icons/mic';
import Paperclip from 'lucide-react/icons/paperclip';
import Smile from 'lucide-react/icons/face-slightly-smiling';
import { askConfirm } from '../../shell/confirm';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import {
  decideSend,
  fileSize,
  inlineFormat,
  mentionMatches,
  mentionQuery,
  participantName,
  quotePreview,
  textFileName,
  captionFor,
  type Quote,
} from './compose';
import { clearDraft, loadDraft, saveDraft, type ComposerMode } from './drafts';
import { applyFormat, caretText, insertLines, insertMention, insertText, replaceBeforeCaret, serialize } from './editor';
import { fillPlaceholders, matchReplies, slashQuery, type ReplyContext, type SavedReply } from '../saved-replies/savedReplies';
import { SavedReplyPanel } from '../saved-replies/SavedReplyPanel';
import { useSavedReplies } from '../saved-replies/useSavedReplies';
import { presenceTyping } from '../presence/presence';
import { getAction, keyLabel } from '../../shell/actions/registry';
import { startRecording, type Recording } from './recorder';
import { FILE_ACCEPT, MAX_FILE_BYTES, MAX_FILE_MB, MAX_TEXT_BYTES, type ChatParticipant } from './types';
import { RecordingBar, VoicePreview } from './VoiceNote';

export const EMOJI = ['👍', '🙏', '✅', '🎉', '😊', '😅', '🔥', '💡', '⚠️', '❤️', '😂', '👀'];

export type ComposerQuote = (Quote & { id?: string }) | null;

/** A request to start typing: the box takes the focus in this mode; each new `at` asks again. */
export interface ComposeIntent {
  mode: ComposerMode;
  at: number | string;
}

export interface ComposerProps {
  nick: string;
  ticketId: string;
  participants: ChatParticipant[];
  connected: boolean;
  quote: ComposerQuote;
  setQuote(q: ComposerQuote): void;
  /** Hands a text message to the outbox. */
  onSendText(text: string, note: boolean): void;
  /** Hands an attachment with its caption to the outbox, which uploads it. */
  onSendFile(file: File, caption: string): void;
  showBanner(text: string): void;
  /** A file dropped on the conversation. */
  dropped: File | null;
  /** What saved replies' placeholders stand for here. */
  replyContext: ReplyContext;
  /** Focuses the box in a mode (a ticket opened to answer, or r / n pressed on it). */
  compose?: ComposeIntent;
  /** Escape with nothing left to dismiss leaves the box. */
  onLeave?: () => void;
}

function tooLargeText(file: File): string {
  return `"${file.name}" is too large (${fileSize(file.size)}). Maximum allowed size is ${MAX_FILE_MB} MB.`;
}

const storage = () => (typeof localStorage === 'undefined' ? null : localStorage);

export function Composer({
  nick,
  ticketId,
  participants,
  connected,
  quote,
  setQuote,
  onSendText,
  onSendFile,
  showBanner,
  dropped,
  replyContext,
  compose,
  onLeave,
}: ComposerProps) {
  const [draft] = useState(() => {
    const s = storage();
    return s ? loadDraft(s, nick, ticketId) : null;
  });
  const [mode, setMode] = useState<ComposerMode>(draft?.mode ?? 'reply');
  const [text, setText] = useState(draft?.text ?? '');
  const [file, setFile] = useState<File | null>(null);
  const [mention, setMention] = useState<{ query: string; index: number } | null>(null);
  const [emojiOpen, setEmojiOpen] = useState(false);
  const [slash, setSlash] = useState<{ query: string; index: number } | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const saved = useSavedReplies(nick);
  const [recording, setRecording] = useState<{ seconds: number } | null>(null);
  const [preview, setPreview] = useState<{ file: File; url: string; seconds: number } | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const savedRange = useRef<Range | null>(null);
  const recorderRef = useRef<Recording | null>(null);
  const empty = text.trim() === '';

  // The draft's quote comes back with its text.
  useEffect(() => {
    if (draft?.quote) setQuote(draft.quote);
    if (draft?.text && boxRef.current) boxRef.current.textContent = draft.text;
    // Once, for the draft read when the view opened.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!compose) return;
    // The request arrives as a prop; taking it is this effect's job.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setMode(compose.mode);
    const box = boxRef.current;
    if (!box) return;
    box.focus();
    // The caret goes after what the draft holds.
    const sel = document.getSelection();
    if (sel) {
      sel.selectAllChildren(box);
      sel.collapseToEnd();
    }
    // Each request once: a new `at` is a new request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [compose?.at, compose?.mode]);

  // Kept as the user types, switches mode or quotes.
  const restored = useRef(false);
  useEffect(() => {
    const s = storage();
    if (!s) return;
    // The first pass only restores; the quote arrives a render later.
    if (!restored.current) {
      restored.current = true;
      if (draft?.quote) return;
    }
    saveDraft(s, nick, ticketId, { text, mode, quote });
  }, [nick, ticketId, text, mode, quote, draft]);

  const clearBox = () => {
    if (boxRef.current) boxRef.current.innerHTML = '';
    setText('');
    setMention(null);
    setSlash(null);
  };

  const sent = () => {
    clearBox();
    setQuote(null);
    const s = storage();
    if (s) clearDraft(s, nick, ticketId);
  };

  const resetFile = () => {
    setFile(null);
    if (fileRef.current) fileRef.current.value = '';
  };

  function pickFile(f: File | undefined | null) {
    if (!f) return;
    if (f.size > MAX_FILE_BYTES) {
      showBanner(tooLargeText(f));
      resetFile();
      return;
    }
    setFile(f);
  }

  useEffect(() => {
    // A drop arrives as a prop; taking it is this effect's job.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (dropped) pickFile(dropped);
    // A new drop is a new file object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dropped]);

  const upload = (f: File, caption: string) => {
    if (mode === 'note') return showBanner('Notes are text only. Switch to Reply to send a file or voice message to the customer.');
    if (f.size > MAX_FILE_BYTES) {
      resetFile();
      return showBanner(tooLargeText(f));
    }
    onSendFile(f, captionFor(caption, f.type));
    sent();
    resetFile();
    setPreview(null);
  };

  const send = async (withFile: File | null = file) => {
    const typed = boxRef.current ? serialize(boxRef.current) : '';
    const d = decideSend({ typed, quote, note: mode === 'note', file: !!withFile, limit: MAX_TEXT_BYTES });
    switch (d.kind) {
      case 'nothing':
        return;
      case 'upload':
        return upload(withFile!, d.caption);
      case 'note-too-long':
        return showBanner('This note is too long. Shorten it, or split it into more than one note.');
      case 'offer-text-file': {
        const ok = await askConfirm('This message is too large to send as a normal message. Would you like to send it as a text file instead?', {
          title: 'Message is too long',
          confirmText: 'Send as text file',
          cancelText: 'Cancel',
        });
        if (!ok) return;
        onSendFile(new File([d.text], textFileName(), { type: 'text/plain' }), 'Message sent as a text file');
        return sent();
      }
      case 'message':
        onSendText(d.text, mode === 'note');
        sent();
    }
  };

  const mentionList = mention ? mentionMatches(participants, mention.query) : [];

  const chooseMention = (p: ChatParticipant) => {
    const at = boxRef.current ? caretText(boxRef.current) : null;
    if (!at || !mention) return setMention(null);
    insertMention(at, mention.query.length, participantName(p));
    setMention(null);
    if (boxRef.current) setText(serialize(boxRef.current));
  };

  const slashList = slash ? matchReplies(saved.items, slash.query) : [];

  const onBoxInput = () => {
    const box = boxRef.current;
    if (!box) return;
    setText(serialize(box));
    if (mode === 'reply') presenceTyping(ticketId);
    const at = caretText(box);
    const q = at ? mentionQuery(at.before) : null;
    setMention(q === null ? null : { query: q, index: 0 });
    const sq = at && q === null ? slashQuery(at.before) : null;
    if (sq !== null) saved.want();
    setSlash(sq === null ? null : { query: sq, index: 0 });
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
    if (slash && slashList.length > 0) {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        const d = e.key === 'ArrowDown' ? 1 : -1;
        setSlash({ ...slash, index: (slash.index + d + slashList.length) % slashList.length });
        return;
      }
      if (e.key === 'Enter' || e.key === 'Tab') {
        e.preventDefault();
        chooseSaved(slashList[slash.index] ?? slashList[0], true);
        return;
      }
    }
    if (e.key === 'Escape') {
      if (slash) setSlash(null);
      else if (mention) setMention(null);
      else if (quote) setQuote(null);
      else onLeave?.();
      return;
    }
    if (e.key === ' ' && boxRef.current) {
      const at = caretText(boxRef.current);
      const f = at ? inlineFormat(at.before) : null;
      if (at && f) {
        e.preventDefault();
        applyFormat(at, f.length, f.format, f.text);
        setText(serialize(boxRef.current));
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
    setText(serialize(boxRef.current));
    setEmojiOpen(false);
  };

  /** Puts a saved reply in the box, filled for this ticket: in place of "/query", or at the caret. */
  const chooseSaved = (r: SavedReply, fromSlash: boolean) => {
    const box = boxRef.current;
    if (!box) return;
    const filled = fillPlaceholders(r.body, replyContext);
    const at = fromSlash ? caretText(box) : null;
    if (at && slash) replaceBeforeCaret(at, slash.query.length + 1, filled);
    else {
      box.focus();
      insertLines(box, savedRange.current, filled);
    }
    saveRange();
    setSlash(null);
    setPanelOpen(false);
    setText(serialize(box));
  };

  // --- voice ----------------------------------------------------------------

  useEffect(() => {
    if (!recording) return;
    const t = setInterval(() => setRecording((r) => (r ? { seconds: r.seconds + 1 } : r)), 1000);
    return () => clearInterval(t);
  }, [recording !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => () => recorderRef.current?.cancel(), []);
  useEffect(
    () => () => {
      if (preview) URL.revokeObjectURL(preview.url);
    },
    [preview],
  );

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

  return (
    <div className="border-t border-line p-2">
      {quote && (
        <div className="mb-1 flex items-start justify-between rounded bg-slate-50 px-2 py-1 text-xs dark:bg-slate-800">
          <div className="min-w-0 [overflow-wrap:anywhere]">
            <div className="font-medium">Replying to {quote.senderName || 'Unknown'}</div>
            <div className="text-fg-muted">{quotePreview(quote.content)}</div>
          </div>
          <button type="button" aria-label="Cancel reply" onClick={() => setQuote(null)}>
            ×
          </button>
        </div>
      )}
      {file && (
        <div className="mb-1 flex items-center gap-2 rounded bg-slate-50 px-2 py-1 text-xs dark:bg-slate-800">
          <span className="truncate">{file.name}</span>
          <span className="text-fg-muted">{fileSize(file.size)}</span>
          <button type="button" aria-label="Remove file" onClick={resetFile}>
            ×
          </button>
        </div>
      )}
      {recording && <RecordingBar seconds={recording.seconds} onCancel={cancelRecording} onStop={stopRecording} />}
      {preview && (
        <VoicePreview
          preview={preview}
          onDelete={() => setPreview(null)}
          onSend={() => {
            setFile(preview.file);
            void send(preview.file);
          }}
        />
      )}
      <div className="mb-1 flex gap-1" role="group" aria-label="Message kind">
        {(['reply', 'note'] as const).map((k) => {
          // The keys that start a reply or a note, as the shortcuts dialog lists them.
          const keys = getAction(k === 'reply' ? 'ticket.reply' : 'ticket.note')?.keys?.map(keyLabel) ?? [];
          return (
            <button
              key={k}
              type="button"
              aria-keyshortcuts={keys.length ? keys.join(' ') : undefined}
              aria-pressed={mode === k}
              className={cx(
                'rounded px-2 py-0.5 text-xs',
                mode === k ? (k === 'note' ? 'bg-amber-100 text-amber-900' : 'bg-sky-100 text-sky-900') : 'text-fg-muted',
              )}
              onClick={() => setMode(k)}
            >
              {k === 'reply' ? 'Reply' : 'Note'}
            </button>
          );
        })}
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
            'max-h-40 min-h-[2.5rem] overflow-y-auto rounded border px-2 py-1 text-sm outline-none [overflow-wrap:anywhere] focus:ring-2',
            mode === 'note' ? 'border-amber-300 bg-amber-50/50 dark:bg-amber-950/30' : 'border-slate-300 dark:border-slate-600',
            empty && 'before:pointer-events-none before:text-fg-muted before:content-[attr(data-placeholder)]',
          )}
          onInput={onBoxInput}
          onKeyDown={onBoxKey}
          onKeyUp={saveRange}
          onMouseUp={saveRange}
          onBlur={saveRange}
          onPaste={(e) => {
            // Only text comes in: pasted markup would bring foreign elements.
            e.preventDefault();
            const pasted = e.clipboardData.getData('text/plain');
            if (pasted && boxRef.current) {
              saveRange();
              insertText(boxRef.current, savedRange.current, pasted);
              onBoxInput();
            }
          }}
        />
        {mention && mentionList.length > 0 && (
          <ul
            role="listbox"
            aria-label="Mention a participant"
            className="absolute bottom-full left-0 z-10 mb-1 w-64 rounded border border-line bg-surface py-1 shadow"
          >
            {mentionList.map((p, i) => (
              <li
                key={p.user_id ?? i}
                role="option"
                aria-selected={i === mention.index}
                className={cx('cursor-pointer px-2 py-1 text-sm', i === mention.index && 'bg-sky-50 dark:bg-sky-900/40')}
                onMouseDown={(e) => {
                  e.preventDefault();
                  chooseMention(p);
                }}
              >
                <span className="mr-1 font-semibold">{participantName(p).charAt(0).toUpperCase()}</span>
                {participantName(p)} <span className="text-xs text-fg-muted">{p.user_email ?? p.email}</span>
              </li>
            ))}
          </ul>
        )}
        {slash && slashList.length > 0 && (
          <ul
            role="listbox"
            aria-label="Saved replies"
            className="absolute bottom-full left-0 z-10 mb-1 max-h-60 w-80 overflow-y-auto rounded border border-slate-200 bg-white py-1 shadow dark:border-slate-700 dark:bg-slate-900"
          >
            {slashList.map((r, i) => (
              <li
                key={r.id}
                role="option"
                aria-selected={i === slash.index}
                className={cx('cursor-pointer px-2 py-1 text-sm', i === slash.index && 'bg-sky-50 dark:bg-sky-900/40')}
                onMouseDown={(e) => {
                  e.preventDefault();
                  chooseSaved(r, true);
                }}
              >
                <span className="font-medium">{r.title}</span>
                <span className="block truncate text-xs text-slate-600 dark:text-slate-300">{r.body}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div className="mt-1 flex items-center gap-1">
        <div className="relative">
          <Button size="sm" variant="ghost" aria-label="Emoji" title="Emoji" aria-expanded={emojiOpen} onClick={() => setEmojiOpen((o) => !o)}>
            <Smile size={16} aria-hidden />
          </Button>
          {emojiOpen && (
            <div
              role="menu"
              aria-label="Emoji"
              className="absolute bottom-full left-0 z-10 mb-1 grid w-48 grid-cols-6 gap-1 rounded border border-line bg-surface p-1 shadow"
            >
              {EMOJI.map((x) => (
                <button
                  key={x}
                  type="button"
                  role="menuitem"
                  aria-label={x}
                  className="rounded p-1 hover:bg-surface-muted"
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => addEmoji(x)}
                >
                  {x}
                </button>
              ))}
            </div>
          )}
        </div>
        <div className="relative">
          <Button
            size="sm"
            variant="ghost"
            aria-label="Saved replies"
            title="Saved replies"
            aria-expanded={panelOpen}
            onClick={() => {
              saved.want();
              setPanelOpen((o) => !o);
            }}
          >
            <MessageSquareText size={16} aria-hidden />
          </Button>
          {panelOpen && (
            <SavedReplyPanel
              state={saved}
              onChoose={(r) => chooseSaved(r, false)}
              onClose={() => {
                setPanelOpen(false);
                boxRef.current?.focus();
              }}
            />
          )}
        </div>
        <Button size="sm" variant="ghost" aria-label="Attach File" title="Attach File" onClick={() => fileRef.current?.click()}>
          <Paperclip size={16} aria-hidden />
        </Button>
        <input ref={fileRef} type="file" hidden accept={FILE_ACCEPT} aria-label="File to attach" onChange={(e) => pickFile(e.target.files?.[0])} />
        <Button size="sm" variant="ghost" aria-label="Record voice message" title="Record voice message" disabled={!!recording} onClick={() => void record()}>
          <Mic size={16} aria-hidden />
        </Button>
        <span className="flex-1" />
        <Button
          size="sm"
          aria-label="Send"
          title={connected ? 'Send' : 'Reconnecting to chat…'}
          disabled={empty && !file && !quote}
          onClick={() => void send()}
        >
          Send
        </Button>
      </div>
    </div>
  );
}
