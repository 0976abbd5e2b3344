// The files of unsent attachments, kept under their outbox entry in memory and in
// IndexedDB, so that an upload cut short by a reload or a restart starts again.
// Where the database is missing, refused or full the file lives for this page only.
import { storageOwner } from './outbox';
export interface FileKeep {
  put(key: string, file: File): Promise<void>;
  get(key: string): Promise<File | null>;
  remove(key: string): Promise<void>;
  /** Every key that starts with `prefix` goes. */
  removeAll(prefix: string): Promise<void>;
}

export const ticketFilesPrefix = (nick: string, ticketId: string, owner = storageOwner()) => `${owner}:${nick}:${ticketId}:`;
export const fileKey = (nick: string, ticketId: string, clientId: string, owner = storageOwner()) => `${ticketFilesPrefix(nick, ticketId, owner)}${clientId}`;

const DB = 'desk-outbox-files';
const STORE = 'files';

interface Kept {
  name: string;
  type: string;
  modified: number;
  data: Blob;
}

export function memoryKeep(): FileKeep {
  const files = new Map<string, File>();
  return {
    put: async (key, file) => void files.set(key, file),
    get: async (key) => files.get(key) ?? null,
    remove: async (key) => void files.delete(key),
    removeAll: async (prefix) => {
      for (const k of [...files.keys()]) if (k.startsWith(prefix)) files.delete(k);
    },
  };
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export function indexedDbKeep(idb: IDBFactory): FileKeep {
  let opened: Promise<IDBDatabase> | null = null;
  const db = () => {
    opened ??= new Promise<IDBDatabase>((resolve, reject) => {
      const r = idb.open(DB, 1);
      r.onupgradeneeded = () => r.result.createObjectStore(STORE);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    return opened;
  };
  const store = async (mode: IDBTransactionMode) => (await db()).transaction(STORE, mode).objectStore(STORE);
  return {
    async put(key, file) {
      const kept: Kept = { name: file.name, type: file.type, modified: file.lastModified, data: file };
      await request((await store('readwrite')).put(kept, key));
    },
    async get(key) {
      const kept = (await request((await store('readonly')).get(key))) as Kept | undefined;
      return kept ? new File([kept.data], kept.name, { type: kept.type, lastModified: kept.modified }) : null;
    },
    async remove(key) {
      await request((await store('readwrite')).delete(key));
    },
    async removeAll(prefix) {
      // Keys of one ticket sort together: everything from the prefix up to the prefix's last possible key.
      await request((await store('readwrite')).delete(IDBKeyRange.bound(prefix, `${prefix}\uffff`)));
    },
  };
}

/**
 * The page's memory in front of a lasting store: a file is found in memory while the page lives
 * (another ticket opened and this one again), in the lasting store after a reload. A lasting store
 * that refuses (the desktop's web view offers no IndexedDB to its own scheme) costs only that.
 */
export function layeredKeep(memory: FileKeep, lasting: FileKeep | null): FileKeep {
  const quietly = async <T>(what: string, job: (() => Promise<T>) | null, fallback: T): Promise<T> => {
    if (!job) return fallback;
    try {
      return await job();
    } catch (e) {
      console.warn(`Unsent files: ${what} failed`, e);
      return fallback;
    }
  };
  return {
    async put(key, file) {
      await memory.put(key, file);
      await quietly('keeping a file', lasting && (() => lasting.put(key, file)), undefined);
    },
    async get(key) {
      return (await memory.get(key)) ?? quietly('reading a file', lasting && (() => lasting.get(key)), null);
    },
    async remove(key) {
      await memory.remove(key);
      await quietly('removing a file', lasting && (() => lasting.remove(key)), undefined);
    },
    async removeAll(prefix) {
      await memory.removeAll(prefix);
      await quietly('removing files', lasting && (() => lasting.removeAll(prefix)), undefined);
    },
  };
}

let shared: FileKeep | null = null;

/** The page's keeper: memory, and IndexedDB where the page may use it. */
export function outboxFiles(): FileKeep {
  shared ??= layeredKeep(memoryKeep(), typeof indexedDB === 'undefined' ? null : indexedDbKeep(indexedDB));
  return shared;
}
