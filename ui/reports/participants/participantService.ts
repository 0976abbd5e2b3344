// The participants report's one server call.
import { readAnswer, tenantRequest, type RequestOptions } from '../../session/family';
import { readParticipantReport } from './model';

export const participantReport = {
  get: (nick: string, query: URLSearchParams, options: RequestOptions = {}) =>
    readAnswer(tenantRequest(nick, '/api/insights/participants', { signal: options.signal, query: query.toString() }), (body) =>
      readParticipantReport(body.data),
    ),
};
