// The saved replies family of the tenant API.
import { readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readSavedReplies, type SavedReply } from './savedReplies';

export interface SavedReplyInput {
  title: string;
  body: string;
}

const path = (id: string) => `/api/saved-replies/${encodeURIComponent(id)}`;

export const savedReplies = {
  list: (nick: string, o: RequestOptions = {}): Promise<ReadAnswer<SavedReply[]>> => readAnswer(tenantRequest(nick, '/api/saved-replies', o), readSavedReplies),
  create: (nick: string, input: SavedReplyInput, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, '/api/saved-replies', { ...o, method: 'POST', body: input }),
  update: (nick: string, id: string, input: SavedReplyInput, o: RequestOptions = {}): Promise<TenantAnswer> =>
    tenantRequest(nick, path(id), { ...o, method: 'PUT', body: input }),
  remove: (nick: string, id: string, o: RequestOptions = {}): Promise<TenantAnswer> => tenantRequest(nick, path(id), { ...o, method: 'DELETE' }),
};
