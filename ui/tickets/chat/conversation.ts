// The conversation of one ticket apart from React: history pages, live frames,
// the outbox of sent messages, re-sync after a reconnect or a return to the
// window, the participants behind read receipts, and the connection state.
// Timers are plain timers, so tests drive it with fake ones and a fake socket.
import { currentBearer } from '../../session';
import { historyPage, type ChatService } from './chatService';
import { FILE_GONE, loadOutbox, newClientId, saveOutbox, storageOwner, type OutboxEntry } from './outbox';
import { fileKey, outboxFiles, type FileKeep } from './outboxFiles';
import { chatSocketUrl, connectChat, type ChatConnection, type ChatSocketHandlers } from './socket';
import { NOTE_VIEW, PAGE_SIZE, SYSTEM_MESSAGE, type ChatMessage, type ChatParticipant } from './types';
import { uploadFiles, type PutFile, type UploadResult } from './upload';

/** A sent message not confirmed by then is shown as failed. */
export const CONFIRM_TIMEOUT_MS = 10_000;
export const PARTICIPANT_REFRESH_MS = 15_000;
/** A re-sync reads at most this many pages back before it gives up and reloads. */
const RESYNC_PAGES = 10;

export type ConnectionState = 'connecting' | 'live' | 'reconnecting' | 'offline';

export interface ConversationState {
  messages: ChatMessage[];
  /** This ticket's unconfirmed messages, oldest first. */
  outbox: OutboxEntry[];
  participants: ChatParticipant[];
  hasMore: boolean;
  page: number;
  loading: boolean;
  loadingOlder: boolean;
  connection: ConnectionState;
  /** When the next reconnect attempt starts (epoch ms), while reconnecting. */
  retryAt: number | null;
}

/** `address` is read again for each reconnect. */
export type Connect = (address: () => string, handlers: ChatSocketHandlers) => ChatConnection;

/** One attachment's upload with its caption, under the outbox entry's client id. */
export type Upload = (file: File, caption: string, clientId: string, onProgress: (fraction: number) => void, signal: AbortSignal) => Promise<UploadResult>;

export { FILE_GONE };
const UPLOAD_TOO_LARGE = 'File is too large. Please try a smaller file.';

export interface ConversationOptions {
  nick: string;
  ticketId: string;
  serverUrl: string;
  /** The bearer of the first connect. */
  token: string;
  /** The bearer stored now, read for each reconnect: it may have been renewed meanwhile. */
  bearer?: () => string;
  service: Pick<ChatService, 'messages' | 'participants'>;
  /** Where the participants come from when a host screen already reads them (one request for both). */
  participants?: () => Promise<ChatParticipant[]>;
  connect?: Connect;
  /** Attachment uploads (the direct storage path with its fallback by default). */
  upload?: Upload;
  /** Storage puts of the default upload (tests replace it). */
  putFile?: PutFile;
  /** Where unsent attachments' files are kept. */
  files?: FileKeep;
  storage?: Storage;
  now?: () => number;
  newId?: () => string;
  online?: () => boolean;
  /** Speaks what only shows visually: sent, not sent, a message arriving. */
  announce?: (text: string) => void;
}

type Listener = () => void;

const byTime = (a: ChatMessage, b: ChatMessage) => (Date.parse(a.created_at ?? '') || 0) - (Date.parse(b.created_at ?? '') || 0);
const isMessage = (m: ChatMessage) => m.content !== undefined || m.attachments !== undefined;

/** Puts messages not yet held into the list, in time order, each id once. */
export function mergeMessages(held: ChatMessage[], incoming: ChatMessage[]): ChatMessage[] {
  const ids = new Set(held.map((m) => m.id).filter(Boolean));
  const fresh = incoming.filter((m) => {
    if (!m.id) return true;
    if (ids.has(m.id)) return false;
    ids.add(m.id);
    return true;
  });
  if (fresh.length === 0) return held;
  const last = held[held.length - 1];
  // The usual case is news after the newest: no sort needed.
  const sorted = [...fresh].sort(byTime);
  if (!last || byTime(last, sorted[0]) <= 0) return [...held, ...sorted];
  return [...held, ...sorted].sort(byTime);
}

export class Conversation {
  private state: ConversationState;
  private readonly listeners = new Set<Listener>();
  private conn: ChatConnection | null = null;
  private readonly confirmTimers = new Map<string, ReturnType<typeof setTimeout>>();
  private participantTimer: ReturnType<typeof setInterval> | null = null;
  private session = 0;
  private wasOpen = false;
  private running = false;
  /** Attachments of this page's outbox entries, by client id, and the uploads running. */
  private readonly heldFiles = new Map<string, File>();
  /** The user whose outbox this is, fixed for the conversation's life. */
  private readonly owner = storageOwner();
  private readonly uploads = new Map<string, AbortController>();
  private readonly o: Required<Omit<ConversationOptions, 'connect' | 'storage' | 'upload' | 'putFile' | 'files' | 'participants'>> & {
    connect: Connect;
    storage: Storage | null;
    upload: Upload;
    files: FileKeep;
    participants: () => Promise<ChatParticipant[]>;
  };

  constructor(options: ConversationOptions) {
    this.o = {
      now: () => Date.now(),
      newId: newClientId,
      online: () => typeof navigator === 'undefined' || navigator.onLine !== false,
      bearer: currentBearer,
      announce: () => undefined,
      ...options,
      connect: options.connect ?? ((url, h) => connectChat(url, h)),
      upload:
        options.upload ??
        ((file, caption, clientId, onProgress, signal) =>
          uploadFiles(options.nick, options.ticketId, [file], caption, { clientId, onProgress, signal, put: options.putFile })),
      files: options.files ?? outboxFiles(),
      participants: options.participants ?? (() => options.service.participants(options.nick, options.ticketId)),
      storage: options.storage ?? (typeof localStorage === 'undefined' ? null : localStorage),
    };
    this.state = {
      messages: [],
      outbox: this.readOutbox(),
      participants: [],
      hasMore: false,
      page: 1,
      loading: false,
      loadingOlder: false,
      connection: 'connecting',
      retryAt: null,
    };
  }

  get = (): ConversationState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<ConversationState>) {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  // --- life cycle ----------------------------------------------------------------

  /** History first, then the socket; participants every 15 s. */
  async start(): Promise<void> {
    if (this.running) return;
    this.running = true;
    const session = ++this.session;
    this.participantTimer = setInterval(() => this.loadParticipants(), PARTICIPANT_REFRESH_MS);
    await this.loadHistory();
    if (session !== this.session) return;
    // Uploads cut short by a reload or a restart start again; the server keeps one message per client id.
    for (const e of this.state.outbox) if (e.file && e.state === 'pending') void this.upload(e.client_id);
    let first = true;
    const address = () => {
      const bearer = first ? this.o.token : this.o.bearer() || this.o.token;
      first = false;
      return chatSocketUrl(this.o.serverUrl, this.o.ticketId, bearer);
    };
    this.conn = this.o.connect(address, {
      onOpen: () => this.opened(),
      onMessage: (m) => this.receive(m),
      onClose: (_code, retryIn) => this.dropped(retryIn),
    });
  }

  /** Closes the socket with its handlers detached and stops every timer; the outbox stays stored. */
  stop(): void {
    this.running = false;
    this.session += 1;
    this.conn?.close();
    this.conn = null;
    if (this.participantTimer) clearInterval(this.participantTimer);
    this.participantTimer = null;
    for (const t of this.confirmTimers.values()) clearTimeout(t);
    this.confirmTimers.clear();
    // Cut uploads stay pending in the stored outbox and start again next time.
    for (const a of this.uploads.values()) a.abort();
    this.uploads.clear();
  }

  /** The window is shown again: fetch what was missed, or reconnect now when the socket is down. */
  becameVisible(): void {
    if (!this.running) return;
    if (this.state.connection === 'live') void this.resync();
    else this.conn?.reconnectNow();
  }

  /** The browser went offline or came back. */
  networkChanged(online: boolean): void {
    if (!this.running) return;
    if (!online) {
      if (this.state.connection !== 'live') this.set({ connection: 'offline', retryAt: null });
      return;
    }
    if (this.state.connection !== 'live') {
      this.set({ connection: 'reconnecting' });
      this.conn?.reconnectNow();
    }
  }

  private opened() {
    const again = this.wasOpen;
    this.wasOpen = true;
    this.set({ connection: 'live', retryAt: null });
    if (again) void this.resync();
    // Everything not confirmed goes again; the server keeps one message per client id.
    for (const e of this.state.outbox) {
      if (!e.file) this.transmit(e.client_id);
      // An upload the network cut (no refusal from the server) starts again with it.
      else if (again && e.state === 'failed' && !e.error) void this.upload(e.client_id);
    }
  }

  private dropped(retryIn: number) {
    // What was on its way over the dropped socket may never have arrived.
    // Uploads go over HTTP and carry on.
    const outbox = this.state.outbox.map((e) => (e.state === 'pending' && !e.file ? { ...e, state: 'failed' as const } : e));
    if (outbox.some((e, i) => e !== this.state.outbox[i])) this.o.announce('Message not sent');
    for (const t of this.confirmTimers.values()) clearTimeout(t);
    this.confirmTimers.clear();
    this.set({
      connection: this.o.online() ? 'reconnecting' : 'offline',
      retryAt: this.o.online() ? this.o.now() + retryIn : null,
      outbox,
    });
    this.writeOutbox();
  }

  // --- history --------------------------------------------------------------------

  loadParticipants(): void {
    const session = this.session;
    this.o.participants().then(
      (participants) => session === this.session && this.set({ participants }),
      (e: unknown) => console.error('Failed to fetch participants:', e),
    );
  }

  /** The first page, replacing what is shown. */
  async loadHistory(): Promise<void> {
    const session = this.session;
    this.set({ loading: true });
    this.loadParticipants();
    try {
      const a = await this.o.service.messages(this.o.nick, this.o.ticketId, 1, PAGE_SIZE);
      if (session !== this.session) return;
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      const { items, total } = historyPage(a.body);
      const messages = [...items].reverse();
      this.set({ messages, hasMore: total > PAGE_SIZE, page: 1 });
      this.confirmFrom(messages);
    } catch (e) {
      console.error('Failed to fetch history:', e);
    } finally {
      if (session === this.session) this.set({ loading: false });
    }
  }

  /** The next older page, put before the shown messages. False when nothing was added. */
  async loadOlder(): Promise<boolean> {
    const s = this.state;
    if (!s.hasMore || s.loadingOlder) return false;
    const session = this.session;
    this.set({ loadingOlder: true });
    try {
      const next = s.page + 1;
      const a = await this.o.service.messages(this.o.nick, this.o.ticketId, next, PAGE_SIZE);
      if (session !== this.session) return false;
      if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
      const { items, total } = historyPage(a.body);
      if (items.length === 0) {
        this.set({ hasMore: false });
        return false;
      }
      const shown = this.state.messages;
      const ids = new Set(shown.map((m) => m.id).filter(Boolean));
      const older = [...items].reverse().filter((m) => !m.id || !ids.has(m.id));
      this.set({ messages: [...older, ...shown], hasMore: shown.length + older.length < total, page: next });
      return older.length > 0;
    } catch (e) {
      console.error('Failed to load more messages:', e);
      return false;
    } finally {
      if (session === this.session) this.set({ loadingOlder: false });
    }
  }

  /** Fetches what arrived since the newest message held, page by page, and merges it in. */
  async resync(): Promise<void> {
    const session = this.session;
    const held = new Set(this.state.messages.map((m) => m.id).filter(Boolean));
    const found: ChatMessage[] = [];
    try {
      for (let page = 1; page <= RESYNC_PAGES; page++) {
        const a = await this.o.service.messages(this.o.nick, this.o.ticketId, page, PAGE_SIZE);
        if (session !== this.session) return;
        if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
        const { items, total } = historyPage(a.body);
        found.push(...items);
        const reached = items.some((m) => m.id && held.has(m.id));
        if (reached || items.length < PAGE_SIZE || page * PAGE_SIZE >= total || held.size === 0) break;
        if (page === RESYNC_PAGES) {
          // Too much was missed to stitch together: start again from the newest page.
          await this.loadHistory();
          return;
        }
      }
      const news = [...found].reverse();
      this.set({ messages: mergeMessages(this.state.messages, news) });
      this.confirmFrom(news);
      this.loadParticipants();
    } catch (e) {
      console.error('Failed to fetch history:', e);
    }
  }

  private receive(m: ChatMessage) {
    const refusal = m as { type?: unknown; message?: unknown; client_id?: unknown };
    if (refusal.type === 'error') {
      if (typeof refusal.client_id === 'string') this.refused(refusal.client_id, typeof refusal.message === 'string' ? refusal.message : '');
      return;
    }
    if (!isMessage(m)) return;
    const ours = !!m.client_id && this.state.outbox.some((e) => e.client_id === m.client_id);
    this.confirmFrom([m]);
    if (m.id !== undefined && this.state.messages.some((x) => x.id === m.id)) return;
    this.set({ messages: [...this.state.messages, m] });
    if (!ours && m.type !== SYSTEM_MESSAGE) this.o.announce(`New message from ${m.sender_name || 'Unknown User'}`);
  }

  /** Local changes after a successful edit or delete. */
  edited(id: string, content: string): void {
    this.set({ messages: this.state.messages.map((m) => (m.id === id ? { ...m, content, is_edited: true } : m)) });
  }

  deleted(id: string): void {
    this.set({ messages: this.state.messages.filter((m) => m.id !== id) });
  }

  // --- outbox ---------------------------------------------------------------------

  /** Shows the message at once as pending and sends it when the socket is open. */
  send(content: string, note: boolean): string {
    const entry: OutboxEntry = {
      client_id: this.o.newId(),
      content,
      ...(note ? { view_type: NOTE_VIEW } : {}),
      created_at: new Date(this.o.now()).toISOString(),
      state: 'pending',
    };
    this.set({ outbox: [...this.state.outbox, entry] });
    this.writeOutbox();
    this.transmit(entry.client_id);
    return entry.client_id;
  }

  /** Shows the attachment at once as pending and uploads it; its file is kept until the message is stored. */
  sendFile(file: File, caption: string): string {
    const entry: OutboxEntry = {
      client_id: this.o.newId(),
      content: caption,
      created_at: new Date(this.o.now()).toISOString(),
      state: 'pending',
      file: { name: file.name, size: file.size, type: file.type },
      progress: 0,
    };
    this.heldFiles.set(entry.client_id, file);
    this.o.files.put(this.fileKey(entry.client_id), file).catch((e: unknown) => console.error('Attachment kept for this page only', e));
    this.set({ outbox: [...this.state.outbox, entry] });
    this.writeOutbox();
    void this.upload(entry.client_id);
    return entry.client_id;
  }

  retry(clientId: string): void {
    if (this.state.outbox.find((e) => e.client_id === clientId)?.file) void this.upload(clientId);
    else this.transmit(clientId);
  }

  discard(clientId: string): void {
    this.clearTimer(clientId);
    this.dropFile(clientId);
    this.set({ outbox: this.state.outbox.filter((e) => e.client_id !== clientId) });
    this.writeOutbox();
  }

  private fileKey(clientId: string) {
    return fileKey(this.o.nick, this.o.ticketId, clientId, this.owner);
  }

  private dropFile(clientId: string) {
    this.uploads.get(clientId)?.abort();
    this.uploads.delete(clientId);
    this.heldFiles.delete(clientId);
    this.o.files.remove(this.fileKey(clientId)).catch((e: unknown) => console.error('Unsent file could not be removed', e));
  }

  private patchEntry(clientId: string, patch: (e: OutboxEntry) => OutboxEntry, store = true) {
    if (!this.state.outbox.some((e) => e.client_id === clientId)) return;
    this.set({ outbox: this.state.outbox.map((e) => (e.client_id === clientId ? patch(e) : e)) });
    if (store) this.writeOutbox();
  }

  /** Uploads the entry's file (again, from the start); the answer's message confirms it. */
  private async upload(clientId: string): Promise<void> {
    if (this.uploads.has(clientId) || !this.running) return;
    const entry = this.state.outbox.find((e) => e.client_id === clientId);
    if (!entry?.file) return;
    const session = this.session;
    const abort = new AbortController();
    this.uploads.set(clientId, abort);
    this.patchEntry(clientId, ({ error: _error, ...e }) => ({ ...e, state: 'pending', progress: 0 }));
    let file: File | null | undefined = this.heldFiles.get(clientId);
    if (!file) {
      try {
        file = await this.o.files.get(this.fileKey(clientId));
      } catch (e) {
        console.error('Unsent file could not be read', e);
        file = null;
      }
    }
    if (session !== this.session || abort.signal.aborted) return;
    if (!file) {
      this.uploads.delete(clientId);
      this.patchEntry(clientId, ({ progress: _p, ...e }) => ({ ...e, state: 'failed', error: FILE_GONE }));
      return;
    }
    this.heldFiles.set(clientId, file);
    let r: UploadResult;
    try {
      r = await this.o.upload(
        file,
        entry.content,
        clientId,
        (fraction) => {
          if (session === this.session && this.uploads.get(clientId) === abort) this.patchEntry(clientId, (e) => ({ ...e, progress: fraction }), false);
        },
        abort.signal,
      );
    } catch (e) {
      console.error('Upload failed', e);
      r = { status: 'error', message: '', tooLarge: false };
    }
    if (session !== this.session || this.uploads.get(clientId) !== abort) return;
    this.uploads.delete(clientId);
    if (r.status === 'aborted') return;
    if (r.status === 'ok') {
      const stored = r.message ? { ...r.message, client_id: r.message.client_id ?? clientId } : null;
      if (stored) this.set({ messages: mergeMessages(this.state.messages, [stored]) });
      this.dropFile(clientId);
      this.set({ outbox: this.state.outbox.filter((e) => e.client_id !== clientId) });
      this.writeOutbox();
      // An answer without the message: the history brings it.
      if (!stored) void this.resync();
      return;
    }
    // A refusal keeps the server's reason; a cut network none, so a reconnect tries again.
    const reason = r.tooLarge ? UPLOAD_TOO_LARGE : r.message;
    this.patchEntry(clientId, ({ progress: _p, error: _e, ...e }) => ({ ...e, state: 'failed', ...(reason ? { error: reason } : {}) }));
    this.o.announce('Message not sent');
  }

  private transmit(clientId: string) {
    const entry = this.state.outbox.find((e) => e.client_id === clientId);
    if (!entry || entry.file) return;
    if (entry.state !== 'pending') this.mark(clientId, 'pending');
    this.conn?.send({ content: entry.content, type: 1, ...(entry.view_type === NOTE_VIEW ? { view_type: NOTE_VIEW } : {}), client_id: entry.client_id });
    // Not on the wire yet (socket down) or not answered: either way it fails after the time-out.
    this.clearTimer(clientId);
    this.confirmTimers.set(
      clientId,
      setTimeout(() => {
        this.confirmTimers.delete(clientId);
        this.mark(clientId, 'failed');
      }, CONFIRM_TIMEOUT_MS),
    );
  }

  private mark(clientId: string, state: OutboxEntry['state']) {
    if (!this.state.outbox.some((e) => e.client_id === clientId && e.state !== state)) return;
    if (state === 'failed') this.o.announce('Message not sent');
    // A new attempt forgets the previous refusal.
    this.set({
      outbox: this.state.outbox.map((e) =>
        e.client_id === clientId
          ? { client_id: e.client_id, content: e.content, view_type: e.view_type, created_at: e.created_at, state, ...(e.file ? { file: e.file } : {}) }
          : e,
      ),
    });
    this.writeOutbox();
  }

  /** The server refused the message (too long, no right to post…): failed at once, with its reason. */
  private refused(clientId: string, reason: string) {
    if (!this.state.outbox.some((e) => e.client_id === clientId)) return;
    this.o.announce('Message not sent');
    this.clearTimer(clientId);
    this.set({
      outbox: this.state.outbox.map((e) => (e.client_id === clientId ? { ...e, state: 'failed' as const, ...(reason ? { error: reason } : {}) } : e)),
    });
    this.writeOutbox();
  }

  /** Entries whose message came back (echo, answer or history) are done. */
  private confirmFrom(messages: ChatMessage[]) {
    if (this.state.outbox.length === 0) return;
    const ids = new Set(messages.map((m) => m.client_id).filter((x): x is string => !!x));
    if (ids.size === 0) return;
    const left = this.state.outbox.filter((e) => !ids.has(e.client_id));
    if (left.length === this.state.outbox.length) return;
    for (const e of this.state.outbox) {
      if (!ids.has(e.client_id)) continue;
      this.clearTimer(e.client_id);
      if (e.file) this.dropFile(e.client_id);
    }
    const sent = this.state.outbox.length - left.length;
    this.set({ outbox: left });
    this.writeOutbox();
    this.o.announce(sent === 1 ? 'Message sent' : `${sent} messages sent`);
  }

  private clearTimer(clientId: string) {
    const t = this.confirmTimers.get(clientId);
    if (t) clearTimeout(t);
    this.confirmTimers.delete(clientId);
  }

  private readOutbox(): OutboxEntry[] {
    return this.o.storage ? loadOutbox(this.o.storage, this.o.nick, this.o.ticketId, this.owner) : [];
  }

  private writeOutbox() {
    if (this.o.storage) saveOutbox(this.o.storage, this.o.nick, this.o.ticketId, this.state.outbox, this.owner);
  }
}
