// The workspace logo at the authentication server; changed by owners only.
import { authFetch, readBody, type AnswerBody } from '../../session';

export interface LogoAnswer {
  ok: boolean;
  status: number;
  body: AnswerBody<{ logo_url?: string }>;
}

async function send(path: string, init: RequestInit): Promise<LogoAnswer> {
  const res = await authFetch(path, init);
  return { ok: res.ok, status: res.status, body: await readBody<{ logo_url?: string }>(res) };
}

export const workspaceLogo = {
  upload(organizationId: string, file: Blob): Promise<LogoAnswer> {
    const form = new FormData();
    form.append('file', file, 'logo.jpg');
    return send(`/api/organization/${encodeURIComponent(organizationId)}/logo`, { method: 'POST', body: form });
  },
  remove(organizationId: string): Promise<LogoAnswer> {
    return send(`/api/organization/${encodeURIComponent(organizationId)}/logo`, { method: 'DELETE' });
  },
};
