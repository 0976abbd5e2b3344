// Minimal multipart/form-data reader for single-file uploads.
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
