// The attachment upload: grants for direct puts to object storage, one put
// after another with progress, the completion call; the application server's
// own multipart upload when storage is not offered or cannot be reached.
import type { TenantAnswer } from '../../session';
import { chatService, type ChatService, type UploadGrant } from './chatService';
import type { ChatMessage } from './types';

export type UploadResult =
  { status: 'ok'; viaFallback?: boolean; message?: ChatMessage } | { status: 'error'; message: string; tooLarge: boolean } | { status: 'aborted' };

export interface PutAnswer {
  status: number;
  body: string;
}

/** PUT of one file with progress (fraction 0..1). Rejects with a network error, or an AbortError when aborted. */
export type PutFile = (url: string, file: Blob, contentType: string, onProgress: (fraction: number) => void, signal?: AbortSignal) => Promise<PutAnswer>;

export const putWithXhr: PutFile = (url, file, contentType, onProgress, signal) =>
  new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('PUT', url);
    xhr.setRequestHeader('Content-Type', contentType);
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable && e.total > 0) onProgress(e.loaded / e.total);
    };
    xhr.onload = () => resolve({ status: xhr.status, body: xhr.responseText });
    xhr.onerror = () => resolve({ status: 0, body: '' });
    xhr.onabort = () => reject(new DOMException('The upload was aborted', 'AbortError'));
    if (signal) {
      if (signal.aborted) return xhr.abort();
      signal.addEventListener('abort', () => xhr.abort(), { once: true });
    }
    xhr.send(file);
  });

/** The text of the first Code element of a storage error answer. */
export function storageErrorCode(xml: string): string | null {
  const m = /<Code>([^<]*)<\/Code>/.exec(xml);
  return m && m[1].trim() !== '' ? m[1].trim() : null;
}

const mimeOf = (f: File) => f.type || 'application/octet-stream';
const FAILED = 'Upload failed. Please try again.';

/** An "error" result from an unsuccessful answer: `error`, else `message`, else its text, else the fixed sentence. */
export function errorFrom(status: number, body: unknown, text?: string): UploadResult {
  const b = (body ?? {}) as { error?: unknown; message?: unknown };
  const pick = [b.error, b.message, text].find((x) => typeof x === 'string' && x.trim() !== '') as string | undefined;
  return { status: 'error', message: pick ?? FAILED, tooLarge: status === 413 };
}

function answerError(a: TenantAnswer): UploadResult {
  return errorFrom(a.status, a.body);
}

/** The stored message of a successful answer's envelope, when it names one. */
function storedMessage(body: unknown): ChatMessage | undefined {
  const data = (body as { data?: unknown } | null)?.data as ChatMessage | undefined;
  return data && typeof data === 'object' && typeof data.id === 'string' ? data : undefined;
}

async function fallback(
  svc: ChatService,
  nick: string,
  ticketId: string,
  files: File[],
  caption: string,
  signal?: AbortSignal,
  clientId?: string,
): Promise<UploadResult> {
  const form = new FormData();
  form.append('content', caption);
  if (clientId) form.append('client_id', clientId);
  for (const f of files) form.append('attachments', f, f.name);
  const res = await svc.upload(nick, ticketId, form, signal);
  const text = await res.text().catch(() => '');
  let body: unknown = null;
  try {
    body = JSON.parse(text);
  } catch {
    body = null;
  }
  if (res.ok) return { status: 'ok', viaFallback: true, message: storedMessage(body) };
  return errorFrom(res.status, body, body ? undefined : text);
}

export interface UploadOptions {
  onProgress?: (fraction: number) => void;
  signal?: AbortSignal;
  service?: ChatService;
  put?: PutFile;
  /** Sent along, so that a repeated upload of one message is stored once. */
  clientId?: string;
}

export async function uploadFiles(nick: string, ticketId: string, files: File[], caption: string, o: UploadOptions = {}): Promise<UploadResult> {
  const svc = o.service ?? chatService;
  const put = o.put ?? putWithXhr;
  const report = o.onProgress ?? (() => {});
  if (files.length === 0) return fallback(svc, nick, ticketId, files, caption, o.signal, o.clientId);

  let grants: UploadGrant[] | undefined;
  try {
    const a = await svc.uploadGrant(
      nick,
      ticketId,
      files.map((f) => ({ file_name: f.name, size_bytes: f.size, mime_type: mimeOf(f) })),
      o.signal,
    );
    if (a.status === 404) return fallback(svc, nick, ticketId, files, caption, o.signal, o.clientId);
    if (!a.success) return answerError(a);
    const list = (a.body.data as { grants?: unknown } | undefined)?.grants;
    if (!Array.isArray(list) || list.length !== files.length) return fallback(svc, nick, ticketId, files, caption, o.signal, o.clientId);
    grants = list as UploadGrant[];
  } catch (e) {
    if ((e as Error)?.name === 'AbortError') return { status: 'aborted' };
    return fallback(svc, nick, ticketId, files, caption, o.signal, o.clientId);
  }

  const total = files.reduce((n, f) => n + f.size, 0) || 1;
  const sent = files.map(() => 0);
  const progress = () => report(files.reduce((n, f, i) => n + sent[i] * f.size, 0) / total);
  for (let i = 0; i < files.length; i += 1) {
    const g = grants[i];
    let answer: PutAnswer;
    try {
      answer = await put(
        g.upload_url,
        files[i],
        g.mime_type || mimeOf(files[i]),
        (fraction) => {
          sent[i] = fraction;
          progress();
        },
        o.signal,
      );
    } catch (e) {
      if ((e as Error)?.name === 'AbortError') return { status: 'aborted' };
      answer = { status: 0, body: '' };
    }
    if (answer.status === 0) {
      console.warn('Direct S3 upload unavailable, falling back through the API.');
      return fallback(svc, nick, ticketId, files, caption, o.signal, o.clientId);
    }
    if (answer.status < 200 || answer.status > 299) {
      const code = storageErrorCode(answer.body);
      const message = code ? `${code} (${answer.status})` : `Upload failed (${answer.status})`;
      return { status: 'error', message: `Upload failed: ${message}`, tooLarge: false };
    }
    sent[i] = 1;
    progress();
  }
  const done = await svc.uploadComplete(
    nick,
    ticketId,
    caption,
    files.map((f, i) => ({ key: grants[i].key, file_name: f.name, mime_type: mimeOf(f) })),
    o.signal,
    o.clientId,
  );
  return done.success ? { status: 'ok', message: storedMessage(done.body) } : answerError(done);
}
