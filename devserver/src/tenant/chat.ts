// The conversation family: history, posting, upload grants and completion,
// the upload through the server, and editing or deleting one's own messages.
import { randomUUID } from 'node:crypto';
import type { Ctx } from '../context';
import { badRequest, created, forbidden, HttpError, notFound, ok, pageOf } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { arrayOf, type Check, int, object, opt, pageQuery, qInt, str, uuid, validateBody, validateParam, validateQuery } from '../http/validate';
import {
  chatTicket,
  CLIENT_ID_RE,
  CLIENT_ID_RULE,
  MAX_OBJECT_BYTES,
  MAX_TEXT_BYTES,
  messageByClientId,
  messageJson,
  messagePage,
  type NewAttachment,
  objectStore,
  postMessage,
  safeFileName,
  utf8Bytes,
} from '../chat/messages';
import { ObjectStore } from '../storage/objectStore';
import { adoptFiles, FILES_PER_MESSAGE, keyPrefix, mimeOf, withMessageUpload } from '../chat/uploads';
import { caller } from './caller';

const MIME = str({ min: 1, max: 255, pattern: /^[\w.+-]+\/[\w.+-]+$/, patternMessage: 'mime_type must look like type/subtype' });
const GRANT_FILE = object({ file_name: str({ min: 1, max: 255 }), size_bytes: int({ min: 0, max: Number.MAX_SAFE_INTEGER }), mime_type: opt(MIME) });
const COMPLETE_FILE = object({ key: str({ min: 1, max: 512 }), file_name: str({ min: 1, max: 255 }), mime_type: opt(MIME) });
const CLIENT_ID = str({ min: 1, max: 100, pattern: CLIENT_ID_RE, patternMessage: CLIENT_ID_RULE });

function sizeText(bytes: number): string {
  return bytes % (1024 * 1024) === 0 ? `${bytes / (1024 * 1024)} MB` : `${bytes} bytes`;
}

const textWithin =
  (limit: number): Check<string> =>
  (v, name) => {
    const s = str({ max: limit, trim: false })(v, name);
    if (utf8Bytes(s) > limit) throw new HttpError(413, `${name} is larger than ${limit} bytes`);
    return s;
  };

export function registerChat(ctx: Ctx, r: Router, tenant: number): void {
  const open = (req: Request, action: 'read' | 'create' | 'update') => {
    const c = caller(ctx, tenant, req);
    c.need('chat', action);
    const t = chatTicket(ctx, c.org.id, validateParam(req.params.ticketId, uuid(), 'ticket id'));
    return { c, t };
  };

  r.get('/api/chat/:ticketId/messages', (req) => {
    const { t } = open(req, 'read');
    const q = validateQuery(req.query, { ...pageQuery, limit: qInt({ min: 1, max: 200, def: 50 }) as Check<number> });
    const { items, total } = messagePage(ctx, tenant, t.id, q.page, q.limit);
    return ok(pageOf(items, q.page, q.limit, total), 'Messages');
  });

  r.post('/api/chat/:ticketId/messages', (req) => {
    const { c, t } = open(req, 'create');
    const b = validateBody(req.json(), { content: textWithin(MAX_TEXT_BYTES), view_type: opt(int({ min: 0, max: 1 })), client_id: opt(CLIENT_ID) });
    if (b.content.trim() === '') throw badRequest('content must not be empty', { errors: { content: 'content must not be empty' } });
    // A re-send after a lost answer gets the stored message back, not a second one.
    const earlier = b.client_id ? messageByClientId(ctx, tenant, c, t.id, b.client_id) : null;
    if (earlier) return ok(earlier, 'Message sent');
    return created(postMessage(ctx, tenant, c, t, b.content, { viewType: b.view_type, clientId: b.client_id }), 'Message sent');
  });

  r.post('/api/chat/:ticketId/upload-grant', (req) => {
    const { c, t } = open(req, 'create');
    const b = validateBody(req.json(), { files: arrayOf(GRANT_FILE, { max: FILES_PER_MESSAGE }) });
    if (b.files.length === 0) throw badRequest('Name at least one file');
    const store = objectStore(ctx);
    const base = ctx.tenantUrl(tenant);
    const grants = b.files.map((f) => {
      if (f.size_bytes > MAX_OBJECT_BYTES) throw new HttpError(413, `"${f.file_name}" is larger than 500 MB`);
      const mime = mimeOf(f.mime_type);
      const key = `${keyPrefix(c.org.id, t.id)}${randomUUID()}/${safeFileName(f.file_name)}`;
      return { upload_url: store.putUrl(base, key, mime, f.size_bytes), key, mime_type: mime };
    });
    return ok({ grants }, 'Upload grants');
  });

  r.post('/api/chat/:ticketId/upload-complete', (req) => {
    const { c, t } = open(req, 'create');
    const b = validateBody(req.json(), {
      content: opt(textWithin(MAX_TEXT_BYTES)),
      files: arrayOf(COMPLETE_FILE, { max: FILES_PER_MESSAGE }),
      client_id: opt(CLIENT_ID),
    });
    if (b.files.length === 0) throw badRequest('Name at least one uploaded file');
    const earlier = b.client_id ? messageByClientId(ctx, tenant, c, t.id, b.client_id) : null;
    if (earlier) return ok(earlier, 'Message sent');
    const store = objectStore(ctx);
    const attachments: NewAttachment[] = b.files.map((f) => {
      const stored = f.key.startsWith(keyPrefix(c.org.id, t.id)) && ObjectStore.validKey(f.key) ? store.stat(f.key) : null;
      if (!stored) throw badRequest(`"${f.file_name}" was not uploaded`);
      const used = ctx.store.get('SELECT 1 FROM attachments WHERE storage_key = ?', f.key);
      if (used) throw badRequest(`"${f.file_name}" is already part of a message`);
      return { key: f.key, file_name: f.file_name, mime_type: stored.contentType || mimeOf(f.mime_type), size: stored.size };
    });
    return created(postMessage(ctx, tenant, c, t, b.content ?? '', { attachments, clientId: b.client_id }), 'Message sent');
  });

  // The path used when storage cannot be reached directly: the files come in the request itself,
  // streamed to disk, so this route alone takes bodies beyond the JSON routes' limit.
  r.post(
    '/api/chat/:ticketId/upload',
    async (req) => {
      const { c, t } = open(req, 'create');
      const tooLarge = (name: string | null, limit: number) =>
        new HttpError(413, `${name ? `"${name}"` : 'This upload'} is too large: files sent through the server may be at most ${sizeText(limit)} per message`);
      return withMessageUpload(ctx, req, tooLarge, (parts) => {
        const field = (name: string) => {
          const part = parts.find((p) => p.name === name && p.filename === undefined);
          return part?.data ? part.data.toString('utf8') : '';
        };
        const content = field('content');
        const clientId = field('client_id') || undefined;
        if (clientId !== undefined && !CLIENT_ID_RE.test(clientId)) throw badRequest(CLIENT_ID_RULE);
        const earlier = clientId ? messageByClientId(ctx, tenant, c, t.id, clientId) : null;
        if (earlier) return ok(earlier, 'Message sent');
        const files = parts.filter((p) => p.name === 'attachments' && p.path);
        if (files.length === 0 && content.trim() === '') throw badRequest('Send a file or some text');
        const attachments = adoptFiles(ctx, files, c.org.id, t.id);
        return created(postMessage(ctx, tenant, c, t, content, { attachments, clientId }), 'Message sent');
      });
    },
    { streamBody: true },
  );

  const own = (req: Request) => {
    const c = caller(ctx, tenant, req);
    c.need('chat', 'update');
    const t = chatTicket(ctx, c.org.id, validateParam(req.params.ticketId, uuid(), 'ticket id'));
    const messageId = validateParam(req.params.messageId, uuid(), 'message id');
    const m = ctx.store.get<{ id: string; sender_agent_id: string | null; type: number }>(
      'SELECT id, sender_agent_id, type FROM messages WHERE id = ? AND ticket_id = ?',
      messageId,
      t.id,
    );
    if (!m) throw notFound('Message not found');
    if (m.sender_agent_id !== c.agent.id || m.type !== 1) throw forbidden('Only the author can change this message');
    return { c, t, m };
  };

  r.put('/api/organizations/:org/tickets/:ticketId/messages/:messageId', (req) => {
    const { t, m } = own(req);
    const b = validateBody(req.json(), { content: textWithin(MAX_TEXT_BYTES) });
    const content = b.content.trim();
    if (content === '') throw badRequest('content must not be empty', { errors: { content: 'content must not be empty' } });
    ctx.store.run('UPDATE messages SET content = ?, is_edited = 1, edited_at = ? WHERE id = ?', content, ctx.clock.now(), m.id);
    return ok(messageJson(ctx, tenant, t.id, m.id), 'Message updated');
  });

  r.delete('/api/organizations/:org/tickets/:ticketId/messages/:messageId', (req) => {
    const { m } = own(req);
    const keys = ctx.store.all<{ storage_key: string | null }>('SELECT storage_key FROM attachments WHERE message_id = ?', m.id);
    ctx.store.tx(() => {
      ctx.store.run('DELETE FROM attachments WHERE message_id = ?', m.id);
      ctx.store.run('DELETE FROM messages WHERE id = ?', m.id);
    });
    const store = objectStore(ctx);
    for (const k of keys) if (k.storage_key && ObjectStore.validKey(k.storage_key)) store.delete(k.storage_key);
    return ok(undefined, 'Message deleted');
  });
}
