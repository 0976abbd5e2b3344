import { beforeEach, describe, expect, it } from 'vitest';
import { fakeTenant, NICK, seedSession, type FakeRequest } from '../testing/fakeTenant';
import { applyBulk, BULK_MAX_IDS } from './bulk';

const ids = (n: number) => Array.from({ length: n }, (_, i) => `t${i + 1}`);
const idsOf = (r: FakeRequest) => (r.body as { ticket_ids: string[] }).ticket_ids;

beforeEach(() => seedSession());

describe('applyBulk', () => {
  it('sends 250 tickets in three requests of at most the server maximum and reports every ticket', async () => {
    const server = fakeTenant((req) => {
      if (req.path !== '/api/tickets/bulk/status') return undefined;
      // The server refuses t7 and leaves t8 out of its answer.
      const results = idsOf(req)
        .filter((id) => id !== 't8')
        .map((id) => (id === 't7' ? { id, success: false, message: 'Ticket not found' } : { id, success: true, message: 'Status updated' }));
      return { body: { success: true, data: { results } } };
    });
    const progress: [number, number][] = [];
    const r = await applyBulk(NICK, [...ids(250), 't1'], { kind: 'status', statusId: 's9' }, (done, total) => progress.push([done, total]));

    const sent = server.calls();
    expect(sent.map((c) => [c.method, idsOf(c).length])).toEqual([
      ['POST', BULK_MAX_IDS],
      ['POST', BULK_MAX_IDS],
      ['POST', 50],
    ]);
    expect(sent.every((c) => (c.body as { status_id: string }).status_id === 's9')).toBe(true);
    expect(sent[0].url.searchParams.get('organization_id')).toBe('org-1');
    expect(sent.flatMap(idsOf)).toEqual(ids(250));
    expect(progress).toEqual([
      [100, 250],
      [200, 250],
      [250, 250],
    ]);
    expect(r.failed).toEqual([
      { id: 't7', message: 'Ticket not found' },
      { id: 't8', message: 'The server did not report this ticket' },
    ]);
    expect(r.done).toHaveLength(248);
  });

  it.each([
    [
      'a refused batch',
      () => ({ status: 422, body: { success: false, message: 'A bulk request takes at most 100 tickets' } }),
      'A bulk request takes at most 100 tickets',
    ],
    ['a batch without a message', () => ({ status: 500, body: {} }), 'The request failed (500)'],
    [
      'a batch that never arrives',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'Failed to fetch',
    ],
  ])('marks the tickets of %s failed and still sends the next batch', async (_what, failing, message) => {
    const server = fakeTenant((req) => {
      if (req.path !== '/api/tickets/bulk/assign') return undefined;
      if (idsOf(req)[0] === 't1') return failing();
      return { body: { success: true, data: { results: idsOf(req).map((id) => ({ id, success: true, message: 'Ticket assigned' })) } } };
    });
    const r = await applyBulk(NICK, ids(150), { kind: 'assign', agentId: null });
    expect(server.calls().map((c) => (c.body as { assigned_agent_id: unknown }).assigned_agent_id)).toEqual([null, null]);
    expect(r.failed).toHaveLength(100);
    expect(r.failed[0]).toEqual({ id: 't1', message });
    expect(r.done).toEqual(ids(150).slice(100));
  });
});
