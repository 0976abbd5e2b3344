// The files of unsent attachments, kept in IndexedDB under their outbox entry so
// that an upload cut short by a reload or a restart starts again. Where the
// database is missing or full the file lives for this page only.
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

let shared: FileKeep | null = null;

/** The page's keeper: IndexedDB where there is one, else memory. */
export function outboxFiles(): FileKeep {
  shared ??= typeof indexedDB === 'undefined' ? memoryKeep() : indexedDbKeep(indexedDB);
  return shared;
}
