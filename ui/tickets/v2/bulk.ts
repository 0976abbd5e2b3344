// Bulk changes of many tickets: ids are sent in batches of the server's maximum, one
// request after another, and every ticket ends up either done or failed with a reason.
import { tenantRequest, type RequestOptions } from '../api';
import { BULK_MAX_IDS, type BulkAnswerData, type BulkItemResult } from './bulkWire';
import { answerMessage, isAbort, thrownMessage } from '../../session';

export { BULK_MAX_IDS } from './bulkWire';

export type BulkChange = { kind: 'assign'; agentId: string | null } | { kind: 'status'; statusId: string };

export interface BulkResult {
  done: string[];
  failed: { id: string; message: string }[];
}

export const bulkTickets = {
  assign(nick: string, ids: string[], agentId: string | null, opts?: RequestOptions) {
    return tenantRequest<BulkAnswerData>(nick, '/api/tickets/bulk/assign', {
      ...opts,
      method: 'POST',
      body: { ticket_ids: ids, assigned_agent_id: agentId },
    });
  },
  status(nick: string, ids: string[], statusId: string, opts?: RequestOptions) {
    return tenantRequest<BulkAnswerData>(nick, '/api/tickets/bulk/status', { ...opts, method: 'POST', body: { ticket_ids: ids, status_id: statusId } });
  },
};

function itemsOf(data: unknown): BulkItemResult[] {
  const results = (data as { results?: unknown } | null | undefined)?.results;
  if (!Array.isArray(results)) return [];
  return results.filter((r): r is BulkItemResult => typeof r === 'object' && r !== null && typeof (r as BulkItemResult).id === 'string');
}

/**
 * Applies `change` to every ticket of `ids`. A batch whose request fails marks its tickets
 * failed with the answer's message and the next batch still goes; `onProgress` hears how many
 * tickets have an outcome after each batch. Rejects only when `opts.signal` aborts.
 */
export async function applyBulk(
  orgNick: string,
  ids: string[],
  change: BulkChange,
  onProgress?: (done: number, total: number) => void,
  opts?: RequestOptions,
): Promise<BulkResult> {
  const unique = [...new Set(ids)];
  const out: BulkResult = { done: [], failed: [] };
  const fail = (batch: string[], message: string) => batch.forEach((id) => out.failed.push({ id, message }));
  for (let at = 0; at < unique.length; at += BULK_MAX_IDS) {
    const batch = unique.slice(at, at + BULK_MAX_IDS);
    try {
      const answer =
        change.kind === 'assign'
          ? await bulkTickets.assign(orgNick, batch, change.agentId, opts)
          : await bulkTickets.status(orgNick, batch, change.statusId, opts);
      if (!answer.success) {
        fail(batch, answerMessage(answer, `The request failed (${answer.status})`));
      } else {
        const byId = new Map(itemsOf(answer.body.data).map((r) => [r.id, r]));
        for (const id of batch) {
          const r = byId.get(id);
          if (r?.success === true) out.done.push(id);
          else out.failed.push({ id, message: r ? r.message || 'Not changed' : 'The server did not report this ticket' });
        }
      }
    } catch (e) {
      if (isAbort(e)) throw e;
      fail(batch, thrownMessage(e, 'Network error'));
    }
    onProgress?.(out.done.length + out.failed.length, unique.length);
  }
  return out;
}
