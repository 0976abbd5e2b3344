// A message's files sent through the server: the multipart body received to disk within the
// upload limit, each file adopted into the object store under its ticket's prefix, and whatever
// was not adopted (other fields, a refusal part way) removed from disk afterwards.
import { randomUUID } from 'node:crypto';
import { rmSync } from 'node:fs';
import type { Ctx } from '../context';
import type { HttpError } from '../http/envelope';
import { receiveMultipart, type ReceivedPart } from '../http/multipart';
import type { Request } from '../http/router';
import { MAX_OBJECT_BYTES } from '../storage/objectStore';
import { MAX_TEXT_BYTES, objectStore, safeFileName, type NewAttachment } from './messages';

export const FILES_PER_MESSAGE = 10;
/** Room in an upload through the server for its caption and the form's framing. */
const FORM_SLACK = 1024 * 1024;

/** Where a ticket's files are kept in the object store. */
export function keyPrefix(orgId: string, ticketId: string): string {
  return `orgs/${orgId}/tickets/${ticketId}/`;
}

/** A sent content type when it looks like one, else the type of unknown bytes. */
export function mimeOf(v: string | undefined): string {
  return v && /^[\w.+-]+\/[\w.+-]+$/.test(v) ? v.toLowerCase() : 'application/octet-stream';
}

/**
 * Receives a message's upload and hands its parts to `use`; the files `use` did not adopt are
 * removed after. `tooLarge` words the refusal of one file (by name) or of the whole upload (null)
 * over `limit` bytes.
 */
export async function withMessageUpload<T>(
  ctx: Ctx,
  req: Request,
  tooLarge: (name: string | null, limit: number) => HttpError,
  use: (parts: ReceivedPart[]) => T | Promise<T>,
): Promise<T> {
  const limit = ctx.settings.maxUploadBytes ?? MAX_OBJECT_BYTES;
  const refuse = (name: string | null) => tooLarge(name, limit);
  if (Number(req.headers['content-length']) > limit + FORM_SLACK) throw refuse(null);
  const store = objectStore(ctx);
  const parts = await receiveMultipart(req, {
    maxBodyBytes: limit + FORM_SLACK,
    maxFileBytes: limit,
    maxFieldBytes: MAX_TEXT_BYTES,
    maxFiles: FILES_PER_MESSAGE,
    newFile: () => store.incomingFile(),
    tooLarge: refuse,
  });
  try {
    return await use(parts);
  } finally {
    for (const p of parts) if (p.path) rmSync(p.path, { force: true });
  }
}

/** Received files moved into the object store as attachments of a message on the ticket. */
export function adoptFiles(ctx: Ctx, files: ReceivedPart[], orgId: string, ticketId: string): NewAttachment[] {
  const store = objectStore(ctx);
  return files.map((f) => {
    const name = f.filename!.slice(0, 255) || 'file';
    const key = `${keyPrefix(orgId, ticketId)}${randomUUID()}/${safeFileName(name)}`;
    const mime = mimeOf(f.contentType);
    store.adoptFile(key, f.path!, f.size, mime);
    return { key, file_name: name, mime_type: mime, size: f.size };
  });
}
