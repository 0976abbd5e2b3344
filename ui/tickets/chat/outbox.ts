// Messages the user sent that the server has not confirmed yet, kept in local
// storage per user, organization and ticket so that a reload or a restart loses none.
import { currentUserId } from '../../session';

export type OutboxState = 'pending' | 'failed';

export interface OutboxEntry {
  client_id: string;
  content: string;
  /** 1 for an internal note. */
  view_type?: number;
  /** When the user sent it (ISO), for ordering and the time shown. */
  created_at: string;
  state: OutboxState;
  /** The server's reason when it refused the message. */
  error?: string;
  /** An attachment: its file is kept apart (see outboxFiles), `content` is its caption. */
  file?: OutboxFile;
  /** How far its upload has gone (0..1), while it runs; not stored. */
  progress?: number;
}

export interface OutboxFile {
  name: string;
  size: number;
  type: string;
}

function fileOf(raw: unknown): OutboxFile | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const f = raw as Record<string, unknown>;
  if (typeof f.name !== 'string' || typeof f.size !== 'number' || !Number.isFinite(f.size) || f.size < 0) return null;
  return { name: f.name, size: f.size, type: typeof f.type === 'string' ? f.type : '' };
}

/** Why an attachment cannot be sent again: its file was not kept (a restart where files cannot be kept). */
export const FILE_GONE = 'The file is no longer here; attach it again';

const PREFIX = 'desk:outbox:';
/** Whose unsent messages: the signed-in user's, so that the next user on the machine never sends them. */
export const storageOwner = (): string => currentUserId() ?? '';
export const outboxKey = (nick: string, ticketId: string, owner = storageOwner()) => `${PREFIX}${owner}:${nick}:${ticketId}`;

function entryOf(raw: unknown): OutboxEntry | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const e = raw as Record<string, unknown>;
  if (typeof e.client_id !== 'string' || e.client_id === '' || typeof e.content !== 'string' || typeof e.created_at !== 'string') return null;
  return {
    client_id: e.client_id,
    content: e.content,
    ...(e.view_type === 1 ? { view_type: 1 } : {}),
    created_at: e.created_at,
    state: e.state === 'failed' ? 'failed' : 'pending',
    ...(typeof e.error === 'string' && e.error !== '' ? { error: e.error } : {}),
    ...(fileOf(e.file) ? { file: fileOf(e.file)! } : {}),
  };
}

export function loadOutbox(storage: Storage, nick: string, ticketId: string, owner = storageOwner()): OutboxEntry[] {
  try {
    const list: unknown = JSON.parse(storage.getItem(outboxKey(nick, ticketId, owner)) ?? '[]');
    return Array.isArray(list) ? list.map(entryOf).filter((e): e is OutboxEntry => e !== null) : [];
  } catch {
    return [];
  }
}

export function saveOutbox(storage: Storage, nick: string, ticketId: string, entries: OutboxEntry[], owner = storageOwner()): void {
  try {
    if (entries.length === 0) storage.removeItem(outboxKey(nick, ticketId, owner));
    else storage.setItem(outboxKey(nick, ticketId, owner), JSON.stringify(entries.map(({ progress: _progress, ...kept }) => kept)));
  } catch (e) {
    // A full storage keeps the entries on screen for this session only.
    console.error('Outbox could not be stored', e);
  }
}

/** A fresh client id: random, and only of the letters the server accepts. */
export function newClientId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `c${Date.now().toString(36)}${Math.random().toString(36).slice(2, 12)}`;
}
