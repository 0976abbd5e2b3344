// The participants report's one server call.
import { tenantRequest, type RequestOptions } from '../../session/family';

export const participantReport = {
  get: (nick: string, query: URLSearchParams, options: RequestOptions = {}) =>
    tenantRequest<unknown>(nick, '/api/insights/participants', { signal: options.signal, query: query.toString() }),
};
