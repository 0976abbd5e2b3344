// The dashboard's one server call.
import { tenantRequest, type RequestOptions } from '../../session/family';

export const dashboardService = {
  get: (nick: string, options: RequestOptions = {}) => tenantRequest<unknown>(nick, '/api/dashboard', { signal: options.signal }),
};
