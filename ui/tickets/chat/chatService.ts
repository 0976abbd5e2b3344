// The conversation's endpoints on the organization's tenant server.
import { chatUploadRequest, listItems, listTotal, organizationOf, tenantRequest, type TenantAnswer } from '../../session';
import type { ChatMessage, ChatParticipant } from './types';

export interface GrantRequest {
  file_name: string;
  size_bytes: number;
  mime_type: string;
}

export interface UploadGrant {
  upload_url: string;
  key: string;
  mime_type?: string;
}

export interface CompletionEntry {
  key: string;
  file_name: string;
  mime_type: string;
}

const chatPath = (ticketId: string, rest: string) => `/api/chat/${encodeURIComponent(ticketId)}/${rest}`;
const orgPath = (nick: string, ticketId: string, rest: string) =>
  `/api/organizations/${encodeURIComponent(String(organizationOf(nick).id))}/tickets/${encodeURIComponent(ticketId)}/${rest}`;

/** The items of a history answer (`data.items`, or `data` itself as the list) and the total. */
export function historyPage(body: unknown): { items: ChatMessage[]; total: number } {
  const items = listItems<ChatMessage>(body);
  let total = listTotal(body);
  const side = (body as { pagination?: { total?: number } } | null)?.pagination?.total;
  if (!total && typeof side === 'number') total = side;
  return { items, total };
}

export const chatService = {
  messages(nick: string, ticketId: string, page = 1, limit = 50, signal?: AbortSignal): Promise<TenantAnswer> {
    return tenantRequest(nick, chatPath(ticketId, 'messages'), { query: { page, limit }, signal });
  },
  upload(nick: string, ticketId: string, form: FormData, signal?: AbortSignal): Promise<Response> {
    return chatUploadRequest(nick, ticketId, form, { signal });
  },
  uploadGrant(nick: string, ticketId: string, files: GrantRequest[], signal?: AbortSignal): Promise<TenantAnswer<{ grants?: UploadGrant[] }>> {
    return tenantRequest(nick, chatPath(ticketId, 'upload-grant'), { method: 'POST', body: { files }, signal });
  },
  uploadComplete(nick: string, ticketId: string, content: string, files: CompletionEntry[], signal?: AbortSignal, clientId?: string): Promise<TenantAnswer> {
    return tenantRequest(nick, chatPath(ticketId, 'upload-complete'), {
      method: 'POST',
      body: { content, files, ...(clientId ? { client_id: clientId } : {}) },
      signal,
    });
  },
  editMessage(nick: string, ticketId: string, messageId: string, content: string): Promise<TenantAnswer<ChatMessage>> {
    return tenantRequest(nick, orgPath(nick, ticketId, `messages/${encodeURIComponent(messageId)}`), {
      method: 'PUT',
      body: { content },
      organizationParam: false,
    });
  },
  deleteMessage(nick: string, ticketId: string, messageId: string): Promise<TenantAnswer> {
    return tenantRequest(nick, orgPath(nick, ticketId, `messages/${encodeURIComponent(messageId)}`), { method: 'DELETE', organizationParam: false });
  },
  async participants(nick: string, ticketId: string, signal?: AbortSignal): Promise<ChatParticipant[]> {
    const a = await tenantRequest(nick, orgPath(nick, ticketId, 'participants'), { query: { page: 1, limit: 50 }, organizationParam: false, signal });
    if (!a.success) throw new Error(a.body.message ?? `HTTP ${a.status}`);
    return listItems<ChatParticipant>(a.body);
  },
};

export type ChatService = typeof chatService;
