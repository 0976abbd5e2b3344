// The notification endpoints of the tenant server, through the request client.
import { tenantRequest, type TenantAnswer } from '../../session';

const seg = encodeURIComponent;

export interface ListOptions {
  page?: number;
  limit?: number;
  /** Only unread ones. */
  unread?: boolean;
}

export const notificationsApi = {
  list(nick: string, { page = 1, limit = 50, unread = false }: ListOptions = {}): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/notifications', { query: { page, limit, unread: unread ? 'true' : undefined } });
  },
  markRead(nick: string, id: string): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/notifications/${seg(id)}/read`, { method: 'POST' });
  },
  markAllRead(nick: string): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/notifications/read-all', { method: 'POST' });
  },
  /** Clears every notification, or only the read ones. */
  clear(nick: string, { read = false }: { read?: boolean } = {}): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/notifications', { method: 'DELETE', query: { read: read ? 'true' : undefined } });
  },
  remove(nick: string, id: string): Promise<TenantAnswer> {
    return tenantRequest(nick, `/api/notifications/${seg(id)}`, { method: 'DELETE' });
  },
};
