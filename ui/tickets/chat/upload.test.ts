import { describe, expect, it, vi } from 'vitest';
import type { TenantAnswer } from '../../session';
import type { ChatService } from './chatService';
import { uploadFiles, type PutFile } from './upload';

const answer = (status: number, body: unknown): TenantAnswer<never> => ({
  ok: status < 300,
  status,
  body: body as never,
  success: status < 300 && (body as { success?: boolean }).success !== false,
});

function service(grant: () => Promise<TenantAnswer<never>>, fallbackStatus = 201) {
  const calls: string[] = [];
  const forms: FormData[] = [];
  const completions: unknown[] = [];
  const svc = {
    uploadGrant: vi.fn(async () => {
      calls.push('grant');
      return grant();
    }),
    uploadComplete: vi.fn(async (_n: string, _t: string, content: string, files: unknown) => {
      calls.push('complete');
      completions.push({ content, files });
      return answer(201, { success: true });
    }),
    upload: vi.fn(async (_n: string, _t: string, form: FormData) => {
      calls.push('fallback');
      forms.push(form);
      return new Response(JSON.stringify({ success: fallbackStatus < 300, message: 'refused' }), { status: fallbackStatus });
    }),
  } as unknown as ChatService;
  return { svc, calls, forms, completions };
}

const files = (n: number) => Array.from({ length: n }, (_, i) => new File([`file-${i}`], `f${i}.txt`, { type: 'text/plain' }));
const grants = (n: number) =>
  answer(200, {
    success: true,
    data: { grants: Array.from({ length: n }, (_, i) => ({ upload_url: `http://s3.test/k${i}`, key: `k${i}`, mime_type: 'text/plain' })) },
  });

describe('upload protocol', () => {
  it('puts every file to its grant in turn, reports progress by size, then completes', async () => {
    const { svc, calls, completions } = service(async () => grants(2));
    const order: string[] = [];
    const put: PutFile = async (url, _f, type, onProgress) => {
      order.push(`${url} ${type}`);
      onProgress(0.5);
      return { status: 200, body: '' };
    };
    const progress: number[] = [];
    const r = await uploadFiles('acme', 't1', files(2), 'Caption', { service: svc, put, onProgress: (x) => progress.push(x) });
    expect(r).toEqual({ status: 'ok' });
    expect(order).toEqual(['http://s3.test/k0 text/plain', 'http://s3.test/k1 text/plain']);
    expect(progress).toEqual([0.25, 0.5, 0.75, 1]);
    expect(calls).toEqual(['grant', 'complete']);
    expect(completions).toEqual([
      {
        content: 'Caption',
        files: [
          { key: 'k0', file_name: 'f0.txt', mime_type: 'text/plain' },
          { key: 'k1', file_name: 'f1.txt', mime_type: 'text/plain' },
        ],
      },
    ]);
  });

  it.each([
    ['two grants for three files', async () => grants(2)],
    ['no storage offered (404)', async () => answer(404, { success: false })],
    ['the grant call failing', async () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('goes through the server with %s', async (_what, grant) => {
    const { svc, calls, forms } = service(grant as () => Promise<TenantAnswer<never>>);
    const put = vi.fn<PutFile>();
    const r = await uploadFiles('acme', 't1', files(3), 'Three', { service: svc, put });
    expect(r).toEqual({ status: 'ok', viaFallback: true });
    expect(put).not.toHaveBeenCalled();
    expect(calls.at(-1)).toBe('fallback');
    expect(forms[0].get('content')).toBe('Three');
    expect((forms[0].getAll('attachments') as File[]).map((f) => f.name)).toEqual(['f0.txt', 'f1.txt', 'f2.txt']);
  });

  it('reports the storage error code of a refused put, and the status alone without one', async () => {
    for (const [body, message] of [
      ['<?xml version="1.0"?><Error><Code>AccessDenied</Code><Message>no</Message></Error>', 'Upload failed: AccessDenied (403)'],
      ['forbidden', 'Upload failed: Upload failed (403)'],
    ]) {
      const { svc, calls } = service(async () => grants(1));
      const r = await uploadFiles('acme', 't1', files(1), 'x', { service: svc, put: async () => ({ status: 403, body }) });
      expect(r).toEqual({ status: 'error', message, tooLarge: false });
      expect(calls).toEqual(['grant']);
    }
  });

  it('falls back for all files when storage cannot be reached, and stops when aborted', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { svc, calls } = service(async () => grants(2));
    const r = await uploadFiles('acme', 't1', files(2), 'x', { service: svc, put: async () => ({ status: 0, body: '' }) });
    expect(r).toEqual({ status: 'ok', viaFallback: true });
    expect(calls).toEqual(['grant', 'fallback']);
    expect(warn).toHaveBeenCalledWith('Direct S3 upload unavailable, falling back through the API.');
    const aborted = await uploadFiles('acme', 't1', files(1), 'x', {
      service: service(async () => grants(1)).svc,
      put: async () => Promise.reject(new DOMException('stop', 'AbortError')),
    });
    expect(aborted).toEqual({ status: 'aborted' });
  });

  it('reads refusals of the grant: error, else message, and too large for 413', async () => {
    const { svc } = service(async () => answer(413, { success: false, error: 'File too big' }));
    expect(await uploadFiles('acme', 't1', files(1), 'x', { service: svc })).toEqual({ status: 'error', message: 'File too big', tooLarge: true });
    const other = service(async () => answer(400, { success: false }));
    expect(await uploadFiles('acme', 't1', files(1), 'x', { service: other.svc })).toEqual({
      status: 'error',
      message: 'Upload failed. Please try again.',
      tooLarge: false,
    });
  });
});
