// The dashboard's one server call.
import { readAnswer, tenantRequest, type RequestOptions } from '../../session/family';
import { readDashboard } from './record';

export const dashboardService = {
  get: (nick: string, options: RequestOptions = {}) =>
    readAnswer(tenantRequest(nick, '/api/dashboard', { signal: options.signal }), (body) => readDashboard(body.data)),
};
