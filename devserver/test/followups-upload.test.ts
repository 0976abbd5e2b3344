import { randomBytes } from 'node:crypto';
import { readdirSync } from 'node:fs';
import { request } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { objectStore } from '../src/chat/messages';
import { startDevServer, type DevServer } from '../src/server';
import { orgCall, orgToken, PASSWORD, signIn, directory, type Org } from './helpers';

const MB = 1024 * 1024;
const CAP = 3 * MB;

let s: DevServer;
let nw: Org;
let token: string;
let ticketId: string;

beforeAll(async () => {
  s = await startDevServer({ memory: true, test: true, authPort: 0, tenantPorts: [0, 0], demoPassword: PASSWORD, log: () => {}, maxUploadBytes: CAP });
  const t = await signIn(s);
  nw = (await directory(s, t.access)).find((o) => o.nick_name === 'northwind')!;
  token = await orgToken(nw.server_url, nw.id, t.access);
  ticketId = (await orgCall(nw, token, '/api/tickets', { body: { title: 'Big files' } })).body.data.id;
});
afterAll(() => s.close());

/** Random bytes with the form's own delimiter shape sprinkled in, so the reader must not cut on look-alikes. */
function payload(size: number): Buffer {
  const b = randomBytes(size);
  for (let at = 1000; at + 64 < size; at += 100_003) b.write('\r\n------formdata-undici-0', at, 'latin1');
  return b;
}

async function upload(file: Buffer | Buffer[], name: string) {
  const form = new FormData();
  form.append('content', 'Logs attached');
  for (const f of Array.isArray(file) ? file : [file]) form.append('attachments', new Blob([new Uint8Array(f)], { type: 'application/octet-stream' }), name);
  // A stalled reader fails here, not at the test's own time-out.
  const res = await fetch(`${nw.server_url}/api/chat/${ticketId}/upload?organization_id=${nw.id}`, {
    method: 'POST',
    body: form,
    headers: { Authorization: `Bearer ${token}` },
    signal: AbortSignal.timeout(15_000),
  });
  return { status: res.status, body: (await res.json()) as any };
}

const leftovers = () => readdirSync(objectStore(s.ctx).dir).filter((f) => f.startsWith('incoming-'));

describe('upload through the server', () => {
  it('takes a file beyond the JSON body limit and serves the same bytes back', async () => {
    const file = payload(2 * MB + 300 * 1024);
    const r = await upload(file, 'trace.bin');
    expect(r.status).toBe(201);
    expect(r.body.data).toMatchObject({
      content: 'Logs attached',
      attachments: [{ file_name: 'trace.bin', mime_type: 'application/octet-stream', size_bytes: file.length }],
    });
    const back = Buffer.from(await (await fetch(r.body.data.attachments[0].file_url)).arrayBuffer());
    expect(back.equals(file)).toBe(true);
    expect(leftovers()).toEqual([]);
  });

  // Sizes on both sides of the file writer's and the socket's buffer sizes.
  it.each([0, 1, 16383, 16384, 16385, 16900, 32768, 65535, 65536, 65537, 131072 + 7, 1024 * 1024 + 1])('completes a file of %i bytes', async (size) => {
    const file = payload(size);
    const r = await upload(file, 'sized.bin');
    expect(r.status).toBe(201);
    expect(r.body.data.attachments[0].size_bytes).toBe(size);
    const back = Buffer.from(await (await fetch(r.body.data.attachments[0].file_url)).arrayBuffer());
    expect(back.equals(file)).toBe(true);
    expect(leftovers()).toEqual([]);
  });

  it.each([
    ['a file over the cap', () => upload([payload(40_000), payload(CAP)], 'big.bin'), 413],
    [
      'too many files',
      () =>
        upload(
          Array.from({ length: 11 }, () => payload(20_000)),
          'many.bin',
        ),
      400,
    ],
  ])('keeps nothing on disk of a refused upload: %s', async (_name, send, status) => {
    for (let i = 0; i < 5; i++) expect((await send()).status).toBe(status);
    expect(leftovers()).toEqual([]);
  });

  it('keeps nothing of an upload whose body is cut short', async () => {
    const boundary = 'cut-short-boundary';
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="attachments"; filename="cut.bin"\r\nContent-Type: application/octet-stream\r\n\r\n`;
    const body = Buffer.concat([Buffer.from(head), payload(50_000)]);
    const res = await fetch(`${nw.server_url}/api/chat/${ticketId}/upload?organization_id=${nw.id}`, {
      method: 'POST',
      body,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}` },
      signal: AbortSignal.timeout(15_000),
    });
    expect(res.status).toBe(400);
    expect(leftovers()).toEqual([]);
  });

  it('keeps nothing of an upload whose client goes away halfway', async () => {
    const boundary = 'gone-away-boundary';
    const url = new URL(`${nw.server_url}/api/chat/${ticketId}/upload?organization_id=${nw.id}`);
    const req = request(url, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': `multipart/form-data; boundary=${boundary}`, 'Content-Length': String(MB) },
    });
    req.on('error', () => {});
    req.write(`--${boundary}\r\nContent-Disposition: form-data; name="attachments"; filename="half.bin"\r\nContent-Type: application/octet-stream\r\n\r\n`);
    req.write(payload(200_000));
    await expect.poll(leftovers).toHaveLength(1);
    req.destroy();
    await expect.poll(leftovers).toEqual([]);
  });

  it('refuses a file over the cap with a 413 and keeps nothing of it', async () => {
    const before = (await orgCall(nw, token, `/api/chat/${ticketId}/messages`)).body.data.pagination.total;
    const r = await upload(payload(CAP + 1), 'huge.bin');
    expect(r.status).toBe(413);
    expect(r.body).toMatchObject({ success: false, message: '"huge.bin" is too large: files sent through the server may be at most 3 MB per message' });
    expect(leftovers()).toEqual([]);
    expect((await orgCall(nw, token, `/api/chat/${ticketId}/messages`)).body.data.pagination.total).toBe(before);
  });

  it('still holds the JSON routes to their limit', async () => {
    const r = await orgCall(nw, token, `/api/chat/${ticketId}/messages`, { raw: JSON.stringify({ content: 'x'.repeat(2 * MB + 10) }) });
    expect(r.status).toBe(413);
    expect(r.body.message).toBe('The request body is too large');
  });
});
