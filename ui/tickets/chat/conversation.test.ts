import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storeTokens, type TenantAnswer } from '../../session';
import { jwt } from '../../session/testSupport';
import { CONFIRM_TIMEOUT_MS, Conversation, FILE_GONE, mergeMessages, type Connect, type Upload } from './conversation';
import { outboxKey } from './outbox';
import { fileKey, layeredKeep, memoryKeep, type FileKeep } from './outboxFiles';
import type { UploadResult } from './upload';
import type { ChatSocketHandlers } from './socket';
import type { ChatMessage } from './types';

const at = (n: number) => new Date(Date.UTC(2024, 4, 1, 10, n)).toISOString();
const msg = (id: string, n: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  content: `text ${id}`,
  type: 1,
  sender_id: 'u2',
  created_at: at(n),
  ...extra,
});

class FakeConn {
  open = false;
  sent: Record<string, unknown>[] = [];
  reconnects = 0;
  constructor(
    readonly h: ChatSocketHandlers,
    readonly address: () => string = () => '',
  ) {}
  send(frame: object) {
    if (!this.open) return false;
    this.sent.push(frame as Record<string, unknown>);
    return true;
  }
  isOpen = () => this.open;
  reconnectNow = () => {
    this.reconnects += 1;
  };
  close = () => {
    this.open = false;
  };
  up() {
    this.open = true;
    this.h.onOpen();
  }
  drop() {
    this.open = false;
    this.h.onClose(1006, 700);
  }
  /** The server's echo of a sent frame. */
  echo(frame: Record<string, unknown>, id: string) {
    this.h.onMessage({ id, content: String(frame.content), type: 1, sender_id: 'u1', created_at: at(30), client_id: String(frame.client_id) });
  }
}

let server: ChatMessage[];
let conns: FakeConn[];
const connect: Connect = (address, h) => {
  const c = new FakeConn(h, address);
  conns.push(c);
  return c;
};
const answer = (items: ChatMessage[], total: number): TenantAnswer =>
  ({ ok: true, status: 200, success: true, body: { success: true, data: { items, pagination: { total } } } }) as unknown as TenantAnswer;
const service = {
  messages: vi.fn(async (_n: string, _t: string, page = 1, limit = 50) => {
    const newest = [...server].reverse();
    return answer(newest.slice((page - 1) * limit, page * limit), server.length);
  }),
  participants: vi.fn(async () => []),
};

/** Uploads that wait until the test answers them. */
interface Call {
  file: File;
  caption: string;
  clientId: string;
  progress(f: number): void;
  signal: AbortSignal;
  answer(r: UploadResult | Error): void;
}
let uploads: Call[];
let keep: FileKeep;
const upload: Upload = (file, caption, clientId, progress, signal) =>
  new Promise((resolve, reject) => {
    uploads.push({ file, caption, clientId, progress, signal, answer: (r) => (r instanceof Error ? reject(r) : resolve(r)) });
  });
const stored = (c: Call, id: string): UploadResult => ({
  status: 'ok',
  message: {
    id,
    content: c.caption,
    type: 1,
    sender_id: 'u1',
    created_at: at(40),
    client_id: c.clientId,
    attachments: [{ file_name: c.file.name }],
  } as ChatMessage,
});

let ids = 0;
let spoken: string[];
function make() {
  const c = new Conversation({
    nick: 'acme',
    ticketId: 't1',
    serverUrl: 'http://127.0.0.1:1',
    token: 'tok',
    service,
    connect,
    upload,
    files: keep,
    storage: localStorage,
    newId: () => `c${++ids}`,
    announce: (text) => spoken.push(text),
  });
  return c;
}
async function started() {
  const c = make();
  await c.start();
  const conn = conns[conns.length - 1];
  conn.up();
  await vi.advanceTimersByTimeAsync(0);
  return { c, conn };
}
const states = (c: Conversation) => c.get().outbox.map((e) => e.state);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  server = [msg('m1', 1), msg('m2', 2)];
  conns = [];
  ids = 0;
  spoken = [];
  uploads = [];
  keep = memoryKeep();
});
afterEach(() => vi.useRealTimers());

describe('the outbox', () => {
  it.each([
    {
      name: 'confirmed by its echo',
      steps: async (conn: FakeConn) => conn.echo(conn.sent[0], 's1'),
      outbox: [],
      messages: ['m1', 'm2', 's1'],
      frames: 1,
      said: ['Message sent'],
    },
    {
      name: 'timed out without an answer',
      steps: async () => vi.advanceTimersByTimeAsync(CONFIRM_TIMEOUT_MS),
      outbox: ['failed'],
      messages: ['m1', 'm2'],
      frames: 1,
      said: ['Message not sent'],
    },
    {
      name: 'dropped, then re-sent on the reconnect',
      steps: async (conn: FakeConn) => {
        conn.drop();
        expect(states(currentC!)).toEqual(['failed']);
        conn.up();
      },
      outbox: ['pending'],
      messages: ['m1', 'm2'],
      frames: 2,
      said: ['Message not sent'],
    },
    {
      name: 'confirmed after a re-send',
      steps: async (conn: FakeConn) => {
        await vi.advanceTimersByTimeAsync(CONFIRM_TIMEOUT_MS);
        currentC!.retry(conn.sent[0].client_id as string);
        expect(states(currentC!)).toEqual(['pending']);
        conn.echo(conn.sent[1], 's1');
      },
      outbox: [],
      messages: ['m1', 'm2', 's1'],
      frames: 2,
      said: ['Message not sent', 'Message sent'],
    },
    {
      name: 'refused by the server, with its reason',
      steps: async (conn: FakeConn) => {
        conn.h.onMessage({ type: 'error', message: 'Your role does not allow create on chat', client_id: String(conn.sent[0].client_id) } as never);
        expect(currentC!.get().outbox[0].error).toBe('Your role does not allow create on chat');
      },
      outbox: ['failed'],
      messages: ['m1', 'm2'],
      frames: 1,
      said: ['Message not sent'],
    },
    {
      name: 'echoed twice (the answer to a re-send of a stored message)',
      steps: async (conn: FakeConn) => {
        conn.echo(conn.sent[0], 's1');
        conn.echo(conn.sent[0], 's1');
      },
      outbox: [],
      messages: ['m1', 'm2', 's1'],
      frames: 1,
      said: ['Message sent'],
    },
  ])('a message $name', async ({ steps, outbox, messages, frames, said }) => {
    const { c, conn } = await started();
    currentC = c;
    c.send('hello', false);
    expect(states(c)).toEqual(['pending']);
    expect(conn.sent[0]).toEqual({ content: 'hello', type: 1, client_id: 'c1' });
    await steps(conn);
    await vi.advanceTimersByTimeAsync(0);
    expect(states(c)).toEqual(outbox);
    expect(c.get().messages.map((m) => m.id)).toEqual(messages);
    expect(conn.sent).toHaveLength(frames);
    expect(new Set(conn.sent.map((f) => f.client_id)).size).toBe(1);
    // What only shows visually is also said, once each.
    expect(spoken).toEqual(said);
    c.stop();
  });

  it('keeps unconfirmed messages across a reload and sends them when the new conversation connects', async () => {
    const first = await started();
    first.c.send('survives', true);
    first.c.stop();
    expect(JSON.parse(localStorage.getItem(outboxKey('acme', 't1'))!)).toHaveLength(1);

    const again = make();
    expect(again.get().outbox.map((e) => e.content)).toEqual(['survives']);
    await again.start();
    conns[1].up();
    expect(conns[1].sent).toEqual([{ content: 'survives', type: 1, view_type: 1, client_id: 'c1' }]);
    conns[1].echo(conns[1].sent[0], 's9');
    expect(again.get().outbox).toEqual([]);
    expect(localStorage.getItem(outboxKey('acme', 't1'))).toBeNull();
    again.stop();
  });

  it("keeps one user's unsent messages and files from the next user who signs in on the same machine", async () => {
    storeTokens(jwt({ user_id: 'u1' }), 'r1');
    const mine = await started();
    mine.c.send('from u1', false);
    mine.c.sendFile(new File(['x'], 'u1.txt'), '');
    mine.c.stop();

    storeTokens(jwt({ user_id: 'u2' }), 'r2');
    const theirs = await started();
    expect(theirs.c.get().outbox).toEqual([]);
    expect(theirs.conn.sent).toEqual([]);
    const sizeBefore = uploads.length;
    await vi.advanceTimersByTimeAsync(0);
    expect(uploads).toHaveLength(sizeBefore);
    theirs.c.stop();

    storeTokens(jwt({ user_id: 'u1' }), 'r3');
    const back = make();
    expect(back.get().outbox.map((e) => e.content)).toEqual(['from u1', '']);
    back.stop();
  });

  it("says when someone else's message arrives, not when its own echo does", async () => {
    const { c, conn } = await started();
    c.send('mine', false);
    conn.echo(conn.sent[0], 's1');
    conn.h.onMessage({ id: 'o1', content: 'hi', type: 1, sender_id: 'u2', sender_name: 'Cy', created_at: at(50) });
    conn.h.onMessage({ id: 'o2', content: 'Status changed', type: 5, sender_id: 'u2', sender_name: 'Cy', created_at: at(51) });
    expect(spoken).toEqual(['Message sent', 'New message from Cy']);
    c.stop();
  });

  it('is confirmed by the history when the echo was lost', async () => {
    const { c } = await started();
    c.send('lost echo', false);
    server.push(msg('s1', 3, { client_id: 'c1', sender_id: 'u1', content: 'lost echo' }));
    c.becameVisible();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.get().outbox).toEqual([]);
    expect(c.get().messages.map((m) => m.id)).toEqual(['m1', 'm2', 's1']);
    c.stop();
  });
});

describe('attachments in the outbox', () => {
  const shot = () => new File(['png bytes'], 'shot.png', { type: 'image/png' });
  const flush = () => vi.advanceTimersByTimeAsync(0);

  it.each([
    {
      name: 'uploaded, and confirmed by the answer',
      steps: async (c: Conversation) => {
        uploads[0].progress(0.5);
        expect(c.get().outbox[0]).toMatchObject({ state: 'pending', progress: 0.5 });
        uploads[0].answer(stored(uploads[0], 'f1'));
      },
      outbox: [],
      messages: ['m1', 'm2', 'f1'],
      uploads: 1,
      kept: false,
    },
    {
      name: 'refused, then sent again from the start by Retry',
      steps: async (c: Conversation) => {
        uploads[0].answer({ status: 'error', message: 'Upload failed: AccessDenied (403)', tooLarge: false });
        await flush();
        expect(c.get().outbox[0]).toMatchObject({ state: 'failed', error: 'Upload failed: AccessDenied (403)' });
        c.retry('c1');
        await flush();
        expect(c.get().outbox[0].error).toBeUndefined();
        uploads[1].answer(stored(uploads[1], 'f1'));
      },
      outbox: [],
      messages: ['m1', 'm2', 'f1'],
      uploads: 2,
      kept: false,
    },
    {
      name: 'cut by the network, then sent again when the conversation reconnects',
      steps: async (c: Conversation, conn: FakeConn) => {
        conn.drop();
        uploads[0].answer(new Error('network'));
        await flush();
        expect(c.get().outbox[0]).toMatchObject({ state: 'failed' });
        conn.up();
        await flush();
        uploads[1].answer(stored(uploads[1], 'f1'));
      },
      outbox: [],
      messages: ['m1', 'm2', 'f1'],
      uploads: 2,
      kept: false,
    },
    {
      name: 'deleted while it uploads',
      steps: async (c: Conversation) => {
        c.discard('c1');
        expect(uploads[0].signal.aborted).toBe(true);
      },
      outbox: [],
      messages: ['m1', 'm2'],
      uploads: 1,
      kept: false,
    },
    {
      name: 'not taken for a text message when the socket drops',
      steps: async (c: Conversation, conn: FakeConn) => {
        conn.drop();
        expect(c.get().outbox[0].state).toBe('pending');
        expect(conn.sent).toEqual([]);
      },
      outbox: ['pending'],
      messages: ['m1', 'm2'],
      uploads: 1,
      kept: true,
    },
  ])('an attachment $name', async ({ steps, outbox, messages, uploads: made, kept }) => {
    const { c, conn } = await started();
    c.sendFile(shot(), 'Image');
    expect(c.get().outbox[0]).toMatchObject({ client_id: 'c1', content: 'Image', state: 'pending', file: { name: 'shot.png', size: 9, type: 'image/png' } });
    await flush();
    expect(uploads[0]).toMatchObject({ caption: 'Image', clientId: 'c1' });
    await steps(c, conn);
    await flush();
    expect(states(c)).toEqual(outbox);
    expect(c.get().messages.map((m) => m.id)).toEqual(messages);
    expect(uploads).toHaveLength(made);
    expect(new Set(uploads.map((u) => u.clientId))).toEqual(new Set(['c1']));
    expect(!!(await keep.get(fileKey('acme', 't1', 'c1')))).toBe(kept);
    c.stop();
  });

  it('starts a cut upload again after a reload, with the kept file and the same client id', async () => {
    const first = await started();
    first.c.sendFile(shot(), 'Image');
    await flush();
    first.c.stop();
    expect(uploads[0].signal.aborted).toBe(true);
    const stored0 = JSON.parse(localStorage.getItem(outboxKey('acme', 't1'))!);
    expect(stored0).toEqual([expect.objectContaining({ client_id: 'c1', state: 'pending', file: { name: 'shot.png', size: 9, type: 'image/png' } })]);
    expect(stored0[0].progress).toBeUndefined();

    const again = make();
    await again.start();
    await flush();
    expect(uploads).toHaveLength(2);
    expect(uploads[1]).toMatchObject({ clientId: 'c1', caption: 'Image' });
    expect(await uploads[1].file.text()).toBe('png bytes');
    uploads[1].answer(stored(uploads[1], 'f1'));
    await flush();
    expect(again.get().outbox).toEqual([]);
    expect(localStorage.getItem(outboxKey('acme', 't1'))).toBeNull();
    again.stop();
  });

  it.each([
    ['its file is no longer kept', false, ['failed'], 0],
    ['the history already holds its message', true, [], 0],
  ] as const)('after a reload, an attachment whose %s is not uploaded again', async (_name, inHistory, outbox, made) => {
    localStorage.setItem(
      outboxKey('acme', 't1'),
      JSON.stringify([{ client_id: 'c7', content: 'Image', created_at: at(5), state: 'pending', file: { name: 'shot.png', size: 9, type: 'image/png' } }]),
    );
    if (inHistory) {
      server.push(msg('f7', 5, { client_id: 'c7', sender_id: 'u1' }));
      await keep.put(fileKey('acme', 't1', 'c7'), shot());
    }
    const c = make();
    await c.start();
    await flush();
    expect(states(c)).toEqual(outbox);
    if (!inHistory) expect(c.get().outbox[0].error).toBe(FILE_GONE);
    else expect(await keep.get(fileKey('acme', 't1', 'c7'))).toBeNull();
    expect(uploads).toHaveLength(made);
    c.stop();
  });
});

describe('the kept files', () => {
  const refusing: FileKeep = {
    put: () => Promise.reject(new DOMException('invalid security context', 'SecurityError')),
    get: () => Promise.reject(new DOMException('invalid security context', 'SecurityError')),
    remove: () => Promise.reject(new DOMException('invalid security context', 'SecurityError')),
    removeAll: () => Promise.reject(new DOMException('invalid security context', 'SecurityError')),
  };
  it.each([
    ['a lasting store', (): FileKeep | null => memoryKeep(), 'from the lasting store'],
    ['a store that refuses every use', (): FileKeep | null => refusing, null],
    ['no lasting store', (): FileKeep | null => null, null],
  ] as const)('with %s: found again while the page lives, and after a reload only when kept', async (_name, lasting, afterReload) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = lasting();
    const page = layeredKeep(memoryKeep(), store);
    await page.put('k', new File(['from the lasting store'], 'a.txt'));
    expect(await (await page.get('k'))?.text()).toBe('from the lasting store');
    const reloaded = layeredKeep(memoryKeep(), store);
    expect((await (await reloaded.get('k'))?.text()) ?? null).toBe(afterReload);
    await reloaded.removeAll('');
    expect(await reloaded.get('k')).toBeNull();
  });
});

describe('re-sync and connection state', () => {
  it('fetches what was posted while the socket was down, once, and tells when it retries', async () => {
    const { c, conn } = await started();
    vi.setSystemTime(new Date('2024-05-01T12:00:00Z'));
    conn.drop();
    expect(c.get()).toMatchObject({ connection: 'reconnecting', retryAt: Date.parse('2024-05-01T12:00:00Z') + 700 });
    server.push(msg('m3', 3));
    conn.up();
    conn.h.onMessage(msg('m2', 2));
    await vi.advanceTimersByTimeAsync(0);
    expect(c.get().connection).toBe('live');
    expect(c.get().messages.map((m) => m.id)).toEqual(['m1', 'm2', 'm3']);
    c.stop();
  });

  it('reads back page by page until it meets a message it holds', async () => {
    server = Array.from({ length: 60 }, (_, i) => msg(`m${i}`, i));
    const { c, conn } = await started();
    expect(c.get().messages).toHaveLength(50);
    conn.drop();
    for (let i = 60; i < 130; i++) server.push(msg(`m${i}`, i));
    conn.up();
    await vi.advanceTimersByTimeAsync(0);
    const got = c.get().messages.map((m) => m.id);
    expect(got).toHaveLength(120);
    expect(got.slice(-1)).toEqual(['m129']);
    expect(new Set(got).size).toBe(got.length);
    c.stop();
  });

  it('connects first with its own bearer and reconnects with the one stored then', async () => {
    let stored = 'tok';
    const c = new Conversation({
      nick: 'acme',
      ticketId: 't1',
      serverUrl: 'http://127.0.0.1:1',
      token: 'tok',
      bearer: () => stored,
      service,
      connect,
      storage: localStorage,
    });
    await c.start();
    const conn = conns[conns.length - 1];
    const tokenOf = () => new URL(conn.address()).searchParams.get('token');
    expect(tokenOf()).toBe('tok');
    stored = 'renewed';
    expect(tokenOf()).toBe('renewed');
    stored = '';
    expect(tokenOf()).toBe('tok');
    c.stop();
  });

  it('goes offline when the network does, and reconnects at once when it returns or the window shows', async () => {
    const { c, conn } = await started();
    conn.drop();
    c.networkChanged(false);
    expect(c.get().connection).toBe('offline');
    c.networkChanged(true);
    expect(conn.reconnects).toBe(1);
    c.becameVisible();
    expect(conn.reconnects).toBe(2);
    c.stop();
  });
});

describe('merging', () => {
  it('keeps time order and each id once', () => {
    expect(mergeMessages([msg('a', 1), msg('c', 3)], [msg('b', 2), msg('c', 3), msg('d', 4)]).map((m) => m.id)).toEqual(['a', 'b', 'c', 'd']);
  });
});

let currentC: Conversation | null = null;
