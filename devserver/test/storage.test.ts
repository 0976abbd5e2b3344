import { readdirSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { objectStore } from '../src/chat/messages';
import type { DevServer } from '../src/server';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string;
let nw: Org;
let ticketId: string;

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const codeOf = (xml: string) => /<Code>([^<]*)<\/Code>/.exec(xml)?.[1];

async function grant(files: { file_name: string; size_bytes: number; mime_type?: string }[]) {
  return api(`/api/chat/${ticketId}/upload-grant`, { body: { files } });
}

async function put(url: string, body: Buffer | string, type: string) {
  const res = await fetch(url, { method: 'PUT', body, headers: { 'Content-Type': type } });
  return { status: res.status, text: await res.text() };
}

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
  ticketId = (await api('/api/tickets', { body: { title: 'Storage check', description: 'files', priority: 1 } })).body.data.id;
});
afterAll(() => s.close());

describe('object store', () => {
  it('stores a granted PUT, completes the message and serves the file back', async () => {
    const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
    const g = await grant([{ file_name: '../../etc/passwd shot.png', size_bytes: png.length, mime_type: 'image/png' }]);
    expect(g.status).toBe(200);
    const [one] = g.body.data.grants;
    expect(one.mime_type).toBe('image/png');
    expect(one.key).toMatch(new RegExp(`^orgs/${nw.id}/tickets/${ticketId}/[0-9a-f-]{36}/[A-Za-z0-9._-]+$`));
    expect(one.key).not.toContain('..');
    expect((await put(one.upload_url, png, 'image/png')).status).toBe(200);
    const done = await api(`/api/chat/${ticketId}/upload-complete`, {
      body: { content: 'Image', files: [{ key: one.key, file_name: 'shot.png', mime_type: 'image/png' }] },
    });
    expect(done.status).toBe(201);
    const att = done.body.data.attachments[0];
    expect(att).toMatchObject({ file_name: 'shot.png', mime_type: 'image/png', file_type: 3 });
    const back = await fetch(att.file_url);
    expect(back.status).toBe(200);
    expect(back.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await back.arrayBuffer()).equals(png)).toBe(true);
    // The same upload cannot become a second message.
    const again = await api(`/api/chat/${ticketId}/upload-complete`, { body: { content: '', files: [{ key: one.key, file_name: 'shot.png' }] } });
    expect(again.status).toBe(400);
  });

  it('refuses bad signatures, expired grants, wrong types and oversize bodies with the storage error code', async () => {
    const [g] = (await grant([{ file_name: 'a.txt', size_bytes: 4, mime_type: 'text/plain' }])).body.data.grants;
    const url = new URL(g.upload_url);
    const forged = new URL(url);
    forged.searchParams.set('signature', 'f'.repeat(64));
    const bigger = new URL(url);
    bigger.searchParams.set('max', '999999');
    const unsigned = new URL(url);
    unsigned.searchParams.delete('signature');
    const cases: [string, string, string, number, string][] = [
      ['forged signature', forged.href, 'text/plain', 403, 'SignatureDoesNotMatch'],
      ['raised size limit', bigger.href, 'text/plain', 403, 'SignatureDoesNotMatch'],
      ['no signature', unsigned.href, 'text/plain', 403, 'AccessDenied'],
      ['other content type', url.href, 'text/html', 403, 'SignatureDoesNotMatch'],
    ];
    for (const [what, href, type, status, code] of cases) {
      const r = await put(href, 'abcd', type);
      expect([what, r.status, codeOf(r.text)]).toEqual([what, status, code]);
    }
    const tooBig = await put(url.href, 'abcde', 'text/plain');
    expect([tooBig.status, codeOf(tooBig.text)]).toEqual([400, 'EntityTooLarge']);
    s.ctx.clock.advance(16 * 60_000);
    try {
      const late = await put(url.href, 'abcd', 'text/plain');
      expect([late.status, codeOf(late.text)]).toEqual([403, 'RequestExpired']);
    } finally {
      s.ctx.clock.reset();
    }
  });

  it('refuses a grant above 500 MB, a completion of a key never uploaded or of another ticket', async () => {
    expect((await grant([{ file_name: 'ok.bin', size_bytes: 524_288_000 }])).status).toBe(200);
    const over = await grant([{ file_name: 'big.bin', size_bytes: 524_288_001 }]);
    expect(over.status).toBe(413);
    const [g] = (await grant([{ file_name: 'never.txt', size_bytes: 3 }])).body.data.grants;
    expect(g.mime_type).toBe('application/octet-stream');
    const missing = await api(`/api/chat/${ticketId}/upload-complete`, { body: { content: 'x', files: [{ key: g.key, file_name: 'never.txt' }] } });
    expect(missing.status).toBe(400);
    const other = await api(`/api/chat/${ticketId}/upload-complete`, {
      body: { content: 'x', files: [{ key: `orgs/${nw.id}/tickets/00000000-0000-4000-8000-000000000000/x/y.txt`, file_name: 'y.txt' }] },
    });
    expect(other.status).toBe(400);
  });

  it('takes files through the server when storage is not used', async () => {
    const form = new FormData();
    form.append('content', 'Two files');
    form.append('attachments', new Blob(['hello'], { type: 'text/plain' }), 'a.txt');
    form.append('attachments', new Blob([new Uint8Array([1, 2, 3])], { type: 'audio/wav' }), 'voice-message.wav');
    const res = await fetch(`${nw.server_url}/api/chat/${ticketId}/upload?organization_id=${nw.id}`, {
      method: 'POST',
      body: form,
      headers: { Authorization: `Bearer ${token}` },
    });
    expect(res.status).toBe(201);
    const m = ((await res.json()) as any).data;
    expect(m.content).toBe('Two files');
    expect(m.attachments.map((a: any) => [a.file_name, a.file_type])).toEqual([
      ['a.txt', 1],
      ['voice-message.wav', 2],
    ]);
    expect(await (await fetch(m.attachments[0].file_url)).text()).toBe('hello');
    // Flip the first hex digit, so the signature always changes.
    const tampered = m.attachments[0].file_url.replace(/signature=([0-9a-f])/, (_: string, d: string) => `signature=${d === '0' ? '1' : '0'}`);
    const r = await fetch(tampered);
    expect(r.status).toBe(403);
  });

  it('takes one upload per address and never replaces an attached file', async () => {
    const [g] = (await grant([{ file_name: 'notes.txt', size_bytes: 8, mime_type: 'text/plain' }])).body.data.grants;
    expect((await put(g.upload_url, 'original', 'text/plain')).status).toBe(200);
    const before = await put(g.upload_url, 'replaced', 'text/plain');
    expect([before.status, codeOf(before.text)]).toEqual([403, 'AccessDenied']);
    const done = await api(`/api/chat/${ticketId}/upload-complete`, { body: { content: 'Notes', files: [{ key: g.key, file_name: 'notes.txt' }] } });
    expect(done.status).toBe(201);
    const after = await put(g.upload_url, 'replaced', 'text/plain');
    expect([after.status, codeOf(after.text)]).toEqual([403, 'AccessDenied']);
    expect(await (await fetch(done.body.data.attachments[0].file_url)).text()).toBe('original');
  });

  it('lets only one of two simultaneous uploads to one address through', async () => {
    const [g] = (await grant([{ file_name: 'race.bin', size_bytes: 300_000 }])).body.data.grants;
    const body = (fill: number) => Buffer.alloc(300_000, fill);
    const [a, b] = await Promise.all([put(g.upload_url, body(1), g.mime_type), put(g.upload_url, body(2), g.mime_type)]);
    expect([a.status, b.status].sort()).toEqual([200, 403]);
  });

  it('keeps no partial file of a refused upload', async () => {
    const [g] = (await grant([{ file_name: 'over.bin', size_bytes: 10 }])).body.data.grants;
    for (let i = 0; i < 5; i++) {
      // No length announced, so the limit is found while the body streams in.
      const chunks = new ReadableStream({
        start(c) {
          c.enqueue(new Uint8Array(70_000));
          c.close();
        },
      });
      const res = await fetch(g.upload_url, { method: 'PUT', body: chunks, headers: { 'Content-Type': g.mime_type }, duplex: 'half' } as RequestInit);
      expect([res.status, codeOf(await res.text())]).toEqual([400, 'EntityTooLarge']);
    }
    expect(readdirSync(objectStore(s.ctx).dir).filter((f) => f.includes('.part'))).toEqual([]);
  });
});
