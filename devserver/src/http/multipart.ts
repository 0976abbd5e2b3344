// Minimal multipart/form-data readers: one over a read body for small uploads,
// one that streams file parts to disk for large ones.
import { createWriteStream, rmSync, type WriteStream } from 'node:fs';
import { HttpError } from './envelope';
import type { Request } from './router';

export interface Part {
  name: string;
  filename?: string;
  contentType: string;
  data: Buffer;
}

export function readMultipart(req: Request): Part[] {
  const header = req.headers['content-type'] ?? '';
  const m = /^multipart\/form-data;.*boundary=(?:"([^"]+)"|([^;]+))/i.exec(header);
  if (!m) throw new HttpError(415, 'Expected a multipart/form-data body');
  const boundary = Buffer.from(`--${(m[1] ?? m[2]).trim()}`);
  const body = req.body;
  const parts: Part[] = [];
  let pos = body.indexOf(boundary);
  if (pos < 0) throw new HttpError(400, 'Malformed multipart body: boundary not found');
  while (true) {
    pos += boundary.length;
    if (body.subarray(pos, pos + 2).toString() === '--') break;
    pos += 2; // CRLF after the boundary
    const headerEnd = body.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) throw new HttpError(400, 'Malformed multipart body: part headers not terminated');
    const headers = body.subarray(pos, headerEnd).toString('utf8');
    const next = body.indexOf(boundary, headerEnd + 4);
    if (next < 0) throw new HttpError(400, 'Malformed multipart body: closing boundary missing');
    const data = body.subarray(headerEnd + 4, next - 2);
    const disp = /content-disposition:\s*form-data;([^\r\n]*)/i.exec(headers)?.[1] ?? '';
    const name = /\bname="([^"]*)"/i.exec(disp)?.[1];
    if (!name) throw new HttpError(400, 'Malformed multipart body: a part has no name');
    parts.push({
      name,
      filename: /\bfilename="([^"]*)"/i.exec(disp)?.[1],
      contentType: (/content-type:\s*([^\r\n;]+)/i.exec(headers)?.[1] ?? 'application/octet-stream').trim().toLowerCase(),
      data,
    });
    pos = next;
  }
  return parts;
}

export interface ReceivedPart {
  name: string;
  filename?: string;
  contentType: string;
  size: number;
  /** The bytes of a part without a file name. */
  data?: Buffer;
  /** Where a file part was written. */
  path?: string;
}

export interface ReceiveLimits {
  /** The whole body, framing included. */
  maxBodyBytes: number;
  /** All file parts together. */
  maxFileBytes: number;
  /** Each part without a file name. */
  maxFieldBytes: number;
  maxFiles: number;
  /** A fresh path for a file part, in a directory the server owns. */
  newFile(): string;
  /** The refusal for a body or file over its limit (`filename` null for the body). */
  tooLarge(filename: string | null): HttpError;
}

const MAX_PART_HEADERS = 16 * 1024;

function partHeaders(text: string) {
  const disp = /content-disposition:\s*form-data;([^\r\n]*)/i.exec(text)?.[1] ?? '';
  const name = /\bname="([^"]*)"/i.exec(disp)?.[1];
  if (!name) throw new HttpError(400, 'Malformed multipart body: a part has no name');
  return {
    name,
    filename: /\bfilename="([^"]*)"/i.exec(disp)?.[1],
    contentType: (/content-type:\s*([^\r\n;]+)/i.exec(text)?.[1] ?? 'application/octet-stream').trim().toLowerCase(),
  };
}

const closed = (w: WriteStream) => new Promise<void>((done) => (w.closed ? done() : w.once('close', () => done())));

/**
 * Reads a multipart/form-data body from the request stream, writing file parts to
 * disk as they arrive, so a large upload never sits in memory. On any failure the
 * files written so far are removed and the rest of the body is drained.
 */
export function receiveMultipart(req: Request, o: ReceiveLimits): Promise<ReceivedPart[]> {
  const header = req.headers['content-type'] ?? '';
  const m = /^multipart\/form-data;.*boundary=(?:"([^"]+)"|([^;]+))/i.exec(header);
  if (!m) return Promise.reject(new HttpError(415, 'Expected a multipart/form-data body'));
  const delim = Buffer.from(`\r\n--${(m[1] ?? m[2]).trim()}`);
  const raw = req.raw;

  return new Promise((resolve, reject) => {
    const parts: ReceivedPart[] = [];
    const streams: WriteStream[] = [];
    const writes: Promise<void>[] = [];
    // A leading line break lets the first boundary match the same delimiter as the others.
    let buf: Buffer = Buffer.from('\r\n');
    let state: 'preamble' | 'next' | 'headers' | 'body' | 'done' = 'preamble';
    let current: ReceivedPart | null = null;
    let out: WriteStream | null = null;
    let field: Buffer[] = [];
    let bodyBytes = 0;
    let fileBytes = 0;
    let ended = false;
    let settled = false;

    const fail = (e: unknown) => {
      if (settled) return;
      settled = true;
      raw.resume();
      // A stream opens its file asynchronously: remove the files only once every
      // stream has closed, or a late open would create a file after its removal.
      for (const w of streams) w.destroy();
      Promise.all(streams.map(closed)).then(() => {
        for (const p of parts) if (p.path) rmSync(p.path, { force: true });
        reject(e instanceof HttpError ? e : new HttpError(400, 'Malformed multipart body'));
      });
    };

    const emit = (data: Buffer) => {
      const p = current!;
      p.size += data.length;
      if (!out) {
        if (p.size > o.maxFieldBytes) throw new HttpError(413, `${p.name} is larger than ${o.maxFieldBytes} bytes`);
        field.push(data);
        return;
      }
      fileBytes += data.length;
      if (fileBytes > o.maxFileBytes) throw o.tooLarge(p.filename ?? null);
      if (!out.write(data)) {
        // Wait for the writer to catch up; a part that ends meanwhile never drains
        // (an ending stream emits no drain), so its close lets the request go on too.
        raw.pause();
        const w = out;
        const go = () => {
          w.off('drain', go);
          w.off('close', go);
          if (!settled) raw.resume();
        };
        w.on('drain', go);
        w.on('close', go);
      }
    };

    const endPart = () => {
      const p = current!;
      if (out) {
        const w = out;
        writes.push(
          new Promise<void>((done, broke) => {
            w.on('error', broke);
            w.end(() => done());
          }),
        );
        out = null;
      } else {
        p.data = Buffer.concat(field);
        field = [];
      }
      current = null;
    };

    const step = () => {
      for (;;) {
        if (state === 'preamble' || state === 'body') {
          const idx = buf.indexOf(delim);
          const end = idx >= 0 ? idx : Math.max(0, buf.length - (delim.length - 1));
          if (state === 'body' && end > 0) emit(buf.subarray(0, end));
          if (idx < 0) {
            buf = buf.subarray(end);
            return;
          }
          if (state === 'body') endPart();
          buf = buf.subarray(idx + delim.length);
          state = 'next';
        } else if (state === 'next') {
          if (buf.length < 2) return;
          const mark = buf.subarray(0, 2).toString('latin1');
          if (mark === '--') {
            state = 'done';
            return;
          }
          if (mark !== '\r\n') throw new HttpError(400, 'Malformed multipart body: bad boundary line');
          buf = buf.subarray(2);
          state = 'headers';
        } else if (state === 'headers') {
          const idx = buf.indexOf('\r\n\r\n');
          if (idx < 0) {
            if (buf.length > MAX_PART_HEADERS) throw new HttpError(400, 'Malformed multipart body: part headers too long');
            return;
          }
          const h = partHeaders(buf.subarray(0, idx).toString('utf8'));
          current = { ...h, size: 0 };
          if (h.filename !== undefined) {
            if (parts.filter((p) => p.path).length >= o.maxFiles) throw new HttpError(400, `At most ${o.maxFiles} files per message`);
            current.path = o.newFile();
            out = createWriteStream(current.path, { mode: 0o600 });
            streams.push(out);
            out.on('error', () => fail(new HttpError(503, 'The file could not be stored')));
          }
          parts.push(current);
          buf = buf.subarray(idx + 4);
          state = 'body';
        } else {
          return;
        }
      }
    };

    raw.on('data', (chunk: Buffer) => {
      if (settled) return;
      bodyBytes += chunk.length;
      try {
        if (bodyBytes > o.maxBodyBytes) throw o.tooLarge(current?.filename ?? null);
        if (state === 'done') return;
        buf = buf.length > 0 ? Buffer.concat([buf, chunk]) : chunk;
        step();
      } catch (e) {
        fail(e);
      }
    });
    raw.on('end', () => {
      ended = true;
      if (settled) return;
      if (state !== 'done') return fail(new HttpError(400, 'Malformed multipart body: closing boundary missing'));
      Promise.all(writes).then(
        () => {
          if (settled) return;
          settled = true;
          resolve(parts);
        },
        () => fail(new HttpError(503, 'The file could not be stored')),
      );
    });
    raw.on('error', () => fail(new HttpError(400, 'The upload was interrupted')));
    raw.on('close', () => ended || fail(new HttpError(400, 'The upload was interrupted')));
  });
}
