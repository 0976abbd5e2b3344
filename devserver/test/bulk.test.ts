import { randomUUID } from 'node:crypto';
import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { BULK_MAX_IDS } from '../../ui/tickets/v2/bulkWire';
import { call, orgCall, orgToken, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string; // demo, owner of northwind
let lenaToken: string; // an administrator of northwind
let nw: Org;
let hb: Org;
let hbToken: string;
let statuses: { id: string; name: string }[];
let lenaAgent: { id: string; user_id: string };

const api = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const statusId = (name: string) => statuses.find((x) => x.name === name)!.id;

async function tickets(n: number, filter = 'all') {
  const r = await api(`/api/tickets?page=1&limit=${n}&filter_type=${filter}`);
  return r.body.data.items as { id: string; ticket_number: string; ticket_status_id: string; ticket_status_name: string; assigned_agent_id: string | null }[];
}

beforeAll(async () => {
  ({ s, nw, hb, nwToken: token, hbToken } = await startAsDemo());
  lenaToken = await orgToken(nw.server_url, nw.id, (await signIn(s, 'lena')).access);
  statuses = (await api('/api/ticket-status?page=1&limit=100')).body.data.items;
  const agents = (await call(`${nw.server_url}/api/organizations/${nw.id}/agent/assignable?page=1&limit=50`, { token })).body.data.items;
  lenaAgent = agents.find((a: { name: string }) => a.name === 'Lena Fischer');
});
afterAll(() => s.close());

function openHub(): Promise<{ ws: WebSocket; events: { type: string; data: Record<string, unknown> }[] }> {
  const url = `${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${encodeURIComponent(token)}&organization_id=${nw.id}`;
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url, { headers: { Origin: 'http://127.0.0.1:5173' } });
    const events: { type: string; data: Record<string, unknown> }[] = [];
    ws.on('message', (raw) => events.push(JSON.parse(String(raw))));
    ws.on('open', () => resolve({ ws, events }));
    ws.on('error', reject);
  });
}

/** Runs `fn` while the Administrator role (lena's) lacks the right to change tickets. */
async function withoutTicketUpdate<T>(fn: () => Promise<T>): Promise<T> {
  const roles = (await call(`${nw.server_url}/api/roles/${nw.id}?page=1&limit=50`, { token })).body.data.items as { id: string; name: string }[];
  const admin = roles.find((r) => r.name === 'Administrator')!.id;
  const held = ((await api(`/api/role-permissions/${admin}`)).body.data.permissions as { id: string }[]).map((p) => p.id);
  expect((await api(`/api/role-permissions/${admin}`, { method: 'PUT', body: { permission_ids: held.filter((p) => p !== 'ticket:update') } })).status).toBe(
    200,
  );
  try {
    return await fn();
  } finally {
    await api(`/api/role-permissions/${admin}`, { method: 'PUT', body: { permission_ids: held } });
  }
}

async function until(check: () => boolean) {
  for (let i = 0; i < 100 && !check(); i += 1) await new Promise((r) => setTimeout(r, 20));
}

describe('bulk status change', () => {
  it('changes the status of the found tickets and reports each of the others, with the events of the single change', async () => {
    const other = (await call(`${hb.server_url}/api/tickets?organization_id=${hb.id}&filter_type=new&limit=1`, { token: hbToken })).body.data.items[0];
    const mine = (await tickets(50)).filter((t) => t.ticket_status_name !== 'In Review').slice(0, 2);
    const unknown = randomUUID();
    const hub = await openHub();
    try {
      const r = await api('/api/tickets/bulk/status', {
        method: 'POST',
        body: { ticket_ids: [mine[0].id, unknown, other.id, mine[1].id, mine[0].id], status_id: statusId('In Review') },
      });
      expect(r.status).toBe(200);
      expect(r.body.data).toEqual({
        succeeded: 2,
        failed: 2,
        results: [
          { id: mine[0].id, success: true, message: 'Status updated' },
          { id: unknown, success: false, message: 'Ticket not found' },
          { id: other.id, success: false, message: 'Ticket not found' },
          { id: mine[1].id, success: true, message: 'Status updated' },
        ],
      });
      for (const t of mine) {
        expect((await api(`/api/tickets/${t.id}`)).body.data.ticket_status_name).toBe('In Review');
        const history = (await api(`/api/tickets/${t.id}/status-history`)).body.data;
        expect(history.at(-1)).toMatchObject({ status_name: 'In Review', changed_by_name: 'Demo User' });
      }
      await until(() => hub.events.filter((e) => e.type === 'TICKET_STATUS').length >= 2);
      const status = hub.events.filter((e) => e.type === 'TICKET_STATUS');
      expect(status.map((e) => e.data.id)).toEqual(mine.map((t) => t.id));
      expect(status[0].data).toMatchObject({ ticket_status_name: 'In Review', previous_status_name: mine[0].ticket_status_name });
      expect(hub.events.filter((e) => e.type === 'TICKET_UPDATED').map((e) => e.data.id)).toEqual(mine.map((t) => t.id));
      // The other organization's ticket is untouched.
      const theirs = await call(`${hb.server_url}/api/tickets/${other.id}?organization_id=${hb.id}`, { token: hbToken });
      expect(theirs.body.data.ticket_status_name).toBe(other.ticket_status_name);

      const again = await api('/api/tickets/bulk/status', { method: 'POST', body: { ticket_ids: [mine[0].id], status_id: statusId('In Review') } });
      expect(again.body.data.results).toEqual([{ id: mine[0].id, success: true, message: 'Already In Review' }]);
    } finally {
      hub.ws.close();
    }
  });

  it.each([
    [
      'a caller without the right to change tickets',
      () =>
        withoutTicketUpdate(async () =>
          orgCall(nw, lenaToken, '/api/tickets/bulk/status', {
            method: 'POST',
            body: { ticket_ids: [(await tickets(1))[0].id], status_id: statusId('Closed') },
          }),
        ),
      403,
      /does not allow update on ticket/,
    ],
    [
      'more ids than one request takes',
      () =>
        api('/api/tickets/bulk/status', {
          method: 'POST',
          body: { ticket_ids: Array.from({ length: BULK_MAX_IDS + 1 }, () => randomUUID()), status_id: randomUUID() },
        }),
      422,
      /at most 100 tickets; this one names 101/,
    ],
    ['no ids', () => api('/api/tickets/bulk/status', { method: 'POST', body: { ticket_ids: [], status_id: randomUUID() } }), 400, /at least one/],
    [
      'an id that is not one',
      () => api('/api/tickets/bulk/status', { method: 'POST', body: { ticket_ids: ['1 OR 1=1'], status_id: randomUUID() } }),
      400,
      /ticket_ids\[0\]/,
    ],
    [
      'a status of another organization',
      async () => {
        const theirs = (await call(`${hb.server_url}/api/ticket-status?organization_id=${hb.id}&page=1&limit=10`, { token: hbToken })).body.data.items[0];
        return api('/api/tickets/bulk/status', { method: 'POST', body: { ticket_ids: [(await tickets(1))[0].id], status_id: theirs.id } });
      },
      404,
      /Status not found/,
    ],
    [
      'an agent of another organization',
      async () => api('/api/tickets/bulk/assign', { method: 'POST', body: { ticket_ids: [(await tickets(1))[0].id], assigned_agent_id: randomUUID() } }),
      404,
      /Agent not found/,
    ],
    [
      'no agent named at all',
      async () => api('/api/tickets/bulk/assign', { method: 'POST', body: { ticket_ids: [(await tickets(1))[0].id] } }),
      400,
      /assigned_agent_id is required/,
    ],
  ])('refuses the whole request for %s', async (_what, send, status, message) => {
    const before = await tickets(5);
    const r = await send();
    expect(r.status).toBe(status);
    expect(r.body).toMatchObject({ success: false });
    expect(r.body.message).toMatch(message);
    expect(await tickets(5)).toEqual(before);
  });
});

describe('bulk assignment', () => {
  it('assigns and unassigns every found ticket, with the assignment events', async () => {
    const some = (await tickets(10, 'new')).slice(0, 3);
    const hub = await openHub();
    try {
      const r = await api('/api/tickets/bulk/assign', {
        method: 'POST',
        body: { ticket_ids: [...some.map((t) => t.id), randomUUID()], assigned_agent_id: lenaAgent.id },
      });
      expect(r.status).toBe(200);
      expect(r.body.data).toMatchObject({ succeeded: 3, failed: 1 });
      for (const t of some) expect((await api(`/api/tickets/${t.id}`)).body.data.assigned_agent_id).toBe(lenaAgent.id);
      await until(() => hub.events.filter((e) => e.type === 'TICKET_ASSIGNED').length >= 3);
      expect(hub.events.filter((e) => e.type === 'TICKET_ASSIGNED').map((e) => e.data)).toEqual(
        some.map((t) =>
          expect.objectContaining({ id: t.id, assigned_agent_id: lenaAgent.id, assigned_agent_user_id: lenaAgent.user_id, assigned_by_name: 'Demo User' }),
        ),
      );

      const off = await api('/api/tickets/bulk/assign', { method: 'POST', body: { ticket_ids: some.map((t) => t.id), assigned_agent_id: null } });
      expect(off.body.data.results.map((x: { message: string }) => x.message)).toEqual(['Ticket unassigned', 'Ticket unassigned', 'Ticket unassigned']);
      for (const t of some) expect((await api(`/api/tickets/${t.id}`)).body.data.assigned_agent_id).toBeNull();
    } finally {
      hub.ws.close();
    }
  });
});

describe('the board load', () => {
  it('answers a whole workspace of tickets in one page of 500', async () => {
    const r = await api('/api/tickets?page=1&limit=500&filter_type=all&sort_by=last_message_at&sort_order=desc');
    expect(r.status).toBe(200);
    expect(r.body.data.items).toHaveLength(r.body.data.pagination.total);
    expect(r.body.data.pagination).toMatchObject({ page: 1, limit: 500 });
  });
});
