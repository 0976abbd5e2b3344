// A local object store in the manner of hosted storage: uploads go straight to
// it by PUT on pre-signed, expiring URLs; files come back by signed GET URLs.
// Signatures are HMAC-SHA256 with a secret kept per data directory. Keys name
// objects but never paths: each object lives under the hash of its key.
import { createHash, createHmac, randomBytes, timingSafeEqual } from 'node:crypto';
import {
  createWriteStream,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  renameSync,
  rmSync,
  statSync,
  unlinkSync,
  writeFileSync,
  createReadStream,
} from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { corsHeaders } from '../http/cors';

export const STORAGE_PREFIX = '/storage/';
/** The largest object accepted: 500 MB. */
export const MAX_OBJECT_BYTES = 524_288_000;
const PUT_TTL_MS = 15 * 60_000;
const GET_TTL_MS = 60 * 60_000;
const KEY_RE = /^[A-Za-z0-9!_.*'()\-/]{1,512}$/;

export interface StoredObject {
  key: string;
  size: number;
  contentType: string;
}

type Listener = (req: IncomingMessage, res: ServerResponse) => void;

function xmlEscape(s: string): string {
  return s.replace(/[<>&'"]/g, (c) => `&#${c.charCodeAt(0)};`);
}

export class ObjectStore {
  readonly dir: string;
  private secret: Buffer;
  private temporary: boolean;
  /** Keys with an upload under way. */
  private receiving = new Set<string>();

  constructor(
    dataDir: string | null,
    private now: () => number,
    private allowedOrigins: ReadonlySet<string>,
  ) {
    if (dataDir) {
      this.dir = join(dataDir, 'objects');
      mkdirSync(this.dir, { recursive: true, mode: 0o700 });
      const file = join(dataDir, 'storage-secret');
      if (existsSync(file)) this.secret = Buffer.from(readFileSync(file, 'utf8').trim(), 'base64');
      else {
        this.secret = randomBytes(32);
        writeFileSync(file, this.secret.toString('base64'), { mode: 0o600 });
      }
      this.temporary = false;
    } else {
      this.dir = mkdtempSync(join(tmpdir(), 'tavrix-objects-'));
      this.secret = randomBytes(32);
      this.temporary = true;
    }
  }

  static validKey(key: string): boolean {
    return KEY_RE.test(key) && !key.split('/').some((s) => s === '' || s === '.' || s === '..');
  }

  private sign(parts: (string | number)[]): string {
    return createHmac('sha256', this.secret).update(parts.join('\n')).digest('hex');
  }

  private file(key: string): string {
    return join(this.dir, createHash('sha256').update(key).digest('hex'));
  }

  /** A pre-signed PUT address for `key`, bound to the content type and the largest size. */
  putUrl(base: string, key: string, contentType: string, maxBytes: number): string {
    const expires = this.now() + PUT_TTL_MS;
    const q = new URLSearchParams({ expires: String(expires), max: String(maxBytes), type: contentType });
    q.set('signature', this.sign(['PUT', key, expires, maxBytes, contentType]));
    return `${base}${STORAGE_PREFIX}${encodeKey(key)}?${q}`;
  }

  /** A signed GET address of a stored object. */
  getUrl(base: string, key: string): string {
    return this.getUrlUntil(base, key, this.now() + GET_TTL_MS);
  }

  /** A signed GET address of a stored object that runs out at `expires` (epoch ms). */
  getUrlUntil(base: string, key: string, expires: number): string {
    const q = new URLSearchParams({ expires: String(expires), signature: this.sign(['GET', key, expires]) });
    return `${base}${STORAGE_PREFIX}${encodeKey(key)}?${q}`;
  }

  stat(key: string): StoredObject | null {
    if (!ObjectStore.validKey(key)) return null;
    try {
      const meta = JSON.parse(readFileSync(`${this.file(key)}.json`, 'utf8')) as StoredObject;
      return meta.key === key ? meta : null;
    } catch {
      return null;
    }
  }

  /** Stores bytes received through the application server (the fallback path). */
  putBytes(key: string, data: Buffer, contentType: string): StoredObject {
    const f = this.file(key);
    writeFileSync(f, data, { mode: 0o600 });
    const meta = { key, size: data.length, contentType };
    writeFileSync(`${f}.json`, JSON.stringify(meta), { mode: 0o600 });
    return meta;
  }

  /** A fresh path beside the objects for a file being received; `adoptFile` moves it into place. */
  incomingFile(): string {
    return join(this.dir, `incoming-${randomBytes(12).toString('hex')}.part`);
  }

  /** Stores a file written to a path from `incomingFile` under `key`. */
  adoptFile(key: string, path: string, size: number, contentType: string): StoredObject {
    const f = this.file(key);
    renameSync(path, f);
    const meta = { key, size, contentType };
    writeFileSync(`${f}.json`, JSON.stringify(meta), { mode: 0o600 });
    return meta;
  }

  delete(key: string): void {
    const f = this.file(key);
    for (const p of [f, `${f}.json`]) if (existsSync(p)) unlinkSync(p);
  }

  close(): void {
    if (this.temporary) rmSync(this.dir, { recursive: true, force: true });
  }

  /** Serves "/storage/…" itself (bodies stream to disk); everything else goes to `next`. */
  wrap(next: Listener): Listener {
    return (req, res) => {
      const path = (req.url ?? '/').split('?')[0];
      if (!path.startsWith(STORAGE_PREFIX)) return next(req, res);
      this.handle(req, res).catch(() => {
        if (!res.headersSent) this.error(res, 500, 'InternalError', 'The object could not be stored', null);
        else res.destroy();
      });
    };
  }

  private error(res: ServerResponse, status: number, code: string, message: string, cors: Record<string, string> | null) {
    const body = `<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>${code}</Code><Message>${xmlEscape(message)}</Message></Error>`;
    res.writeHead(status, {
      ...(cors ?? {}),
      'Content-Type': 'application/xml',
      'Content-Length': Buffer.byteLength(body),
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
    });
    res.end(body);
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const origin = typeof req.headers.origin === 'string' ? req.headers.origin : undefined;
    const cors = corsHeaders(origin, this.allowedOrigins);
    const method = req.method ?? 'GET';
    if (method === 'OPTIONS') {
      if (!cors) return this.error(res, 403, 'AccessDenied', 'Origin not allowed', null);
      res.writeHead(204, {
        ...cors,
        'Access-Control-Allow-Methods': 'GET, PUT, OPTIONS',
        'Access-Control-Allow-Headers': 'Content-Type',
        'Access-Control-Max-Age': '600',
      });
      res.end();
      return;
    }
    const url = new URL(req.url ?? '/', 'http://storage.invalid');
    let key: string;
    try {
      key = decodeURIComponent(url.pathname.slice(STORAGE_PREFIX.length));
    } catch {
      req.resume();
      return this.error(res, 400, 'InvalidURI', 'The object key is malformed', cors);
    }
    if (!ObjectStore.validKey(key)) {
      req.resume();
      return this.error(res, 400, 'InvalidURI', 'The object key is malformed', cors);
    }
    const q = url.searchParams;
    const signature = q.get('signature');
    const expires = Number(q.get('expires'));
    if (!signature || !Number.isSafeInteger(expires)) {
      req.resume();
      return this.error(res, 403, 'AccessDenied', 'The address carries no valid signature', cors);
    }
    if (method === 'PUT') {
      const max = Number(q.get('max'));
      const type = q.get('type') ?? '';
      if (!Number.isSafeInteger(max) || !this.verify(signature, ['PUT', key, expires, max, type])) {
        req.resume();
        return this.error(res, 403, 'SignatureDoesNotMatch', 'The request signature does not match', cors);
      }
      if (this.now() > expires) {
        req.resume();
        return this.error(res, 403, 'RequestExpired', 'The upload address has expired', cors);
      }
      const sentType = (req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
      if (sentType !== type.toLowerCase()) {
        req.resume();
        return this.error(res, 403, 'SignatureDoesNotMatch', 'The content type differs from the signed one', cors);
      }
      const declared = Number(req.headers['content-length'] ?? NaN);
      if (Number.isFinite(declared) && declared > max) {
        req.resume();
        return this.error(res, 400, 'EntityTooLarge', 'The object exceeds the granted size', cors);
      }
      // An address carries one upload: a stored object is never replaced, and a
      // second upload racing the first is refused rather than left to win.
      if (this.receiving.has(key) || this.stat(key)) {
        req.resume();
        return this.error(res, 403, 'AccessDenied', 'This upload address has already been used', cors);
      }
      this.receiving.add(key);
      try {
        await this.receive(req, res, key, type, max, cors);
      } finally {
        this.receiving.delete(key);
      }
      return;
    }
    if (method === 'GET' || method === 'HEAD') {
      if (!this.verify(signature, ['GET', key, expires])) return this.error(res, 403, 'SignatureDoesNotMatch', 'The request signature does not match', cors);
      if (this.now() > expires) return this.error(res, 403, 'RequestExpired', 'The address has expired', cors);
      const meta = this.stat(key);
      if (!meta) return this.error(res, 404, 'NoSuchKey', 'The object does not exist', cors);
      const size = statSync(this.file(key)).size;
      res.writeHead(200, {
        ...(cors ?? {}),
        'Content-Type': meta.contentType,
        'Content-Length': size,
        'Cache-Control': 'private, max-age=300',
        'X-Content-Type-Options': 'nosniff',
        'Content-Disposition': 'inline',
        'Content-Security-Policy': "default-src 'none'; sandbox",
      });
      if (method === 'HEAD') return void res.end();
      createReadStream(this.file(key)).pipe(res);
      return;
    }
    req.resume();
    this.error(res, 405, 'MethodNotAllowed', `${method} is not allowed on objects`, cors);
  }

  private verify(signature: string, parts: (string | number)[]): boolean {
    const want = Buffer.from(this.sign(parts), 'hex');
    const got = /^[0-9a-f]{64}$/i.test(signature) ? Buffer.from(signature, 'hex') : Buffer.alloc(0);
    return got.length === want.length && timingSafeEqual(got, want);
  }

  private receive(req: IncomingMessage, res: ServerResponse, key: string, type: string, max: number, cors: Record<string, string> | null): Promise<void> {
    const f = this.file(key);
    const part = `${f}.part-${randomBytes(4).toString('hex')}`;
    return new Promise((resolve) => {
      const out = createWriteStream(part, { mode: 0o600 });
      let size = 0;
      let failed = false;
      const fail = (status: number, code: string, message: string) => {
        if (failed) return;
        failed = true;
        req.unpipe(out);
        req.resume();
        // The file is opened asynchronously: remove it once the stream has closed,
        // or a late open would leave it behind.
        const cleanUp = () => {
          rmSync(part, { force: true });
          if (!res.headersSent) this.error(res, status, code, message, cors);
          resolve();
        };
        if (out.closed) cleanUp();
        else {
          out.once('close', cleanUp);
          out.destroy();
        }
      };
      req.on('data', (chunk: Buffer) => {
        size += chunk.length;
        if (size > max) fail(400, 'EntityTooLarge', 'The object exceeds the granted size');
      });
      req.on('error', () => fail(400, 'IncompleteBody', 'The upload was interrupted'));
      req.on('aborted', () => fail(400, 'IncompleteBody', 'The upload was interrupted'));
      out.on('error', () => fail(500, 'InternalError', 'The object could not be stored'));
      req.pipe(out);
      out.on('finish', () => {
        if (failed) return;
        renameSync(part, f);
        writeFileSync(`${f}.json`, JSON.stringify({ key, size, contentType: type }), { mode: 0o600 });
        res.writeHead(200, {
          ...(cors ?? {}),
          ETag: `"${createHash('md5')
            .update(key + size)
            .digest('hex')}"`,
          'Content-Length': 0,
        });
        res.end();
        resolve();
      });
    });
  }
}

function encodeKey(key: string): string {
  return key.split('/').map(encodeURIComponent).join('/');
}
