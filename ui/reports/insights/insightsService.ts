// The insight endpoints of the tenant server.
import { tenantRequest, type RequestOptions, type TenantAnswer } from '../../session/family';
import type { DerivedQuery, Period } from './period';
import { rangeOnly } from './period';

export const insightsService = {
  /** Tickets of the period: the range, custom-range or day variant. */
  tickets(nick: string, p: Period, o: RequestOptions = {}): Promise<TenantAnswer> {
    if (p.range === 'custom_range') return tenantRequest(nick, '/api/insights/tickets/range', { signal: o.signal, query: { from: p.from, to: p.to } });
    if (p.range === 'day') return tenantRequest(nick, '/api/insights/tickets/day', { signal: o.signal, query: { date: p.day } });
    return tenantRequest(nick, '/api/insights/tickets', { signal: o.signal, query: { range: p.range } });
  },
  agents(nick: string, q: DerivedQuery, teamId?: string, o: RequestOptions = {}): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/insights/agents', { signal: o.signal, query: { ...q, ...(teamId ? { team_id: teamId } : {}) } });
  },
  participants(nick: string, p: Period, o: RequestOptions = {}): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/insights/participants', { signal: o.signal, query: { range: rangeOnly(p) } });
  },
  sla(nick: string, p: Period, o: RequestOptions = {}): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/insights/sla', { signal: o.signal, query: { range: rangeOnly(p) } });
  },
};
