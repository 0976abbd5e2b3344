import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgCall, signIn, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string; // demo's organization token for northwind (owner)
let nw: Org;
let hb: Org;
let hbToken: string; // demo's token for harbor (agent)

const api = (path: string, o: Parameters<typeof call>[1] = {}) => call(`${nw.server_url}${path}`, { token, ...o });
const nwApi = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);

beforeAll(async () => {
  ({ s, nw, hb, nwToken: token, hbToken } = await startAsDemo());
});
afterAll(() => s.close());

async function all(filter: string, extra = '') {
  const r = await nwApi(`/api/tickets?page=1&limit=500&filter_type=${filter}&sort_by=last_message_at&sort_order=desc${extra}`);
  expect(r.status).toBe(200);
  return r.body.data as { items: any[]; pagination: { total: number; totalPages: number } };
}

describe('ticket lists', () => {
  it('has about 200 seeded tickets across the two organizations', async () => {
    const a = await all('all');
    const b = await call(`${hb.server_url}/api/tickets?organization_id=${hb.id}&filter_type=my_tickets&limit=5`, { token: hbToken });
    expect(a.pagination.total).toBe(140);
    expect(b.status).toBe(200);
  });

  it('answers counts that match each filter list', async () => {
    const counts = (await nwApi('/api/tickets/counts')).body.data;
    const keys: Record<string, string> = { open_status: 'open', open: 'all_active', all: 'all_tickets' };
    for (const f of [
      'my_tickets',
      'participant_tickets',
      'new',
      'open_status',
      'unread',
      'recently',
      'pending',
      'high',
      'urgent',
      'resolved',
      'closed',
      'waiting_customer',
      'open',
      'all',
    ]) {
      expect((await all(f)).pagination.total, f).toBe(counts[keys[f] ?? f]);
    }
    expect(counts.my_tickets).toBeGreaterThan(5);
    expect(counts.unread).toBeGreaterThan(0);
  });

  it('gives each filter its meaning', async () => {
    const me = (await nwApi('/api/permissions/me')).body.data.agent_id;
    for (const t of (await all('my_tickets')).items) {
      expect(t.assigned_agent_id).toBe(me);
      expect(t.system_status).toBeLessThan(3);
    }
    for (const t of (await all('new')).items) expect(t.assigned_agent_id).toBeNull();
    for (const t of (await all('resolved')).items) expect(t.system_status).toBe(3);
    for (const t of (await all('waiting_customer')).items) expect(t.ticket_status_name).toBe('Waiting for Customer');
    for (const t of (await all('urgent')).items) expect(t.priority).toBe(3);
    for (const t of (await all('unread')).items) expect(t.unread_count).toBeGreaterThan(0);
    const sorted = (await all('all')).items.map((t) => t.last_message_at);
    expect([...sorted].sort().reverse()).toEqual(sorted);
  });

  it('leaves closed tickets out of the unread list and its count, so every counted one can be paged to', async () => {
    const counted = (await nwApi('/api/tickets/counts')).body.data.unread;
    const seen: any[] = [];
    for (let p = 1; ; p += 1) {
      const r = (await nwApi(`/api/tickets/unread?page=${p}&limit=10`)).body.data;
      seen.push(...r.items);
      if (p >= r.pagination.totalPages) break;
    }
    expect(seen).toHaveLength(counted);
    const listed = (await all('unread')).items;
    for (const t of [...seen, ...listed]) {
      expect(t.system_status, t.ticket_number).not.toBe(4);
      expect(t.ticket_status_name.trim().toLowerCase()).not.toBe('closed');
    }
  });

  it('applies advanced conditions', async () => {
    const statuses = (await nwApi('/api/ticket-status?page=1&limit=50')).body.data.items;
    const review = statuses.find((x: any) => x.name === 'In Review');
    const only = await all('all', `&ticket_status_ids=${review.id}`);
    expect(only.items.length).toBeGreaterThan(0);
    for (const t of only.items) expect(t.ticket_status_id).toBe(review.id);
    const open = await all('all', '&system_status=0,1,2');
    expect(open.pagination.total).toBe((await all('open')).pagination.total);
    const breached = await all('all', '&sla_breached=any');
    for (const t of breached.items) expect(t.sla_policy_breached).toBe(true);
  });

  it('pages with total and totalPages', async () => {
    const r = await nwApi('/api/tickets?page=2&limit=10&filter_type=all');
    expect(r.body.data.items).toHaveLength(10);
    expect(r.body.data.pagination).toMatchObject({ page: 2, total: 140, totalPages: 14 });
    // Pages are cut from the same order as the whole list, and one past the end still knows the total.
    const whole = (await all('all')).items.map((t) => t.id);
    for (const [page, limit] of [
      [1, 10],
      [3, 25],
      [14, 10],
      [15, 10],
    ]) {
      const p = (await nwApi(`/api/tickets?page=${page}&limit=${limit}&filter_type=all`)).body.data;
      expect(
        p.items.map((t: { id: string }) => t.id),
        `page ${page} of ${limit}`,
      ).toEqual(whole.slice((page - 1) * limit, page * limit));
      expect(p.pagination.total).toBe(140);
    }
  });

  it('searches by number, title and contact', async () => {
    const any = (await all('all')).items[5];
    const r = await nwApi(`/api/tickets/search?q=${encodeURIComponent(any.ticket_number)}&filter_type=all&page=1&limit=10`);
    expect(r.body.data.items.map((t: any) => t.id)).toContain(any.id);
    const byContact = await nwApi(`/api/tickets/search?q=${encodeURIComponent(any.contact_name)}&filter_type=all&page=1&limit=100`);
    for (const t of byContact.body.data.items) expect(`${t.title} ${t.contact_name} ${t.customer_name} ${t.description}`).toContain(any.contact_name);
    const wild = await nwApi('/api/tickets/search?q=%25&filter_type=all');
    expect(wild.body.data.pagination.total).toBe(0);
  });

  it('keeps organization-wide lists from agents without the insights permission', async () => {
    const r = await call(`${hb.server_url}/api/tickets?organization_id=${hb.id}&filter_type=all`, { token: hbToken });
    expect(r.status).toBe(403);
    const counts = await call(`${hb.server_url}/api/tickets/counts?organization_id=${hb.id}`, { token: hbToken });
    expect(counts.body.data.all_tickets).toBeUndefined();
  });

  it('never shows a ticket of another organization', async () => {
    const other = (await call(`${hb.server_url}/api/tickets?organization_id=${hb.id}&filter_type=new&limit=1`, { token: hbToken })).body.data.items[0];
    const r = await nwApi(`/api/tickets/${other.id}`);
    expect(r.status).toBe(404);
  });
});

describe('ticket creation', () => {
  it('keeps the description on the ticket and leaves the first message to the client', async () => {
    const created = await nwApi('/api/tickets', { body: { title: 'Badge reader', description: 'Blinks red by the door', priority: 1 } });
    expect(created.status).toBe(201);
    const id = created.body.data.id;
    const got = (await nwApi(`/api/tickets/${id}`)).body.data;
    expect(got).toMatchObject({ description: 'Blinks red by the door', last_message_preview: null, last_message_at: null });
    expect((await nwApi(`/api/chat/${id}/messages`)).body.data.pagination.total).toBe(0);
    expect((await nwApi(`/api/chat/${id}/messages`, { body: { content: 'Blinks red by the door' } })).status).toBe(201);
    expect((await nwApi(`/api/chat/${id}/messages`)).body.data.items.map((m: any) => m.content)).toEqual(['Blinks red by the door']);
  });
});

describe('the last message of a list row', () => {
  it('names who wrote it, not who opened the ticket', async () => {
    const created = await nwApi('/api/tickets', { body: { title: 'Who spoke last', priority: 1 } });
    const id = created.body.data.id;
    expect((await nwApi(`/api/chat/${id}/messages`, { body: { content: 'Looking into it' } })).status).toBe(201);
    const row = (await all('all')).items.find((t: any) => t.id === id);
    expect(row).toMatchObject({ last_message_preview: 'Looking into it', last_message_sender_name: 'Demo User' });
    const seeded = (await all('all')).items.filter((t: any) => t.last_message_preview);
    expect(seeded.every((t: any) => typeof t.last_message_sender_name === 'string' && t.last_message_sender_name !== '')).toBe(true);
  });
});

describe('bad input on tenant endpoints', () => {
  it.each([
    ['/api/tickets?filter_type=bogus', /filter_type must be one of/],
    ['/api/tickets?page=0', /page must be at least 1/],
    ['/api/tickets?limit=abc', /limit must be an integer/],
    ['/api/tickets?ticket_status_ids=a,b', /must be a UUID/],
    ['/api/tickets?cf_filters=%7Bnope', /cf_filters must be a JSON list/],
    ['/api/tickets/not-a-uuid', /ticket id must be a UUID/],
  ])('GET %s → 400', async (path, message) => {
    const r = await nwApi(path);
    expect(r.status).toBe(400);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toMatch(message);
  });

  it('refuses wrong types and malformed JSON in an update', async () => {
    const t = (await all('all')).items[0];
    const types = await nwApi(`/api/tickets/${t.id}`, { method: 'PUT', body: { priority: 'high', title: 12 } });
    expect(types.status).toBe(400);
    expect(types.body.message).toMatch(/priority must be an integer/);
    expect(types.body.message).toMatch(/title must be a text/);
    const broken = await nwApi(`/api/tickets/${t.id}`, { method: 'PUT', raw: '{"title": "x"' });
    expect(broken.status).toBe(400);
    expect(broken.body.message).toMatch(/Malformed JSON/);
    const empty = await nwApi(`/api/tickets/${t.id}`, { method: 'PUT', body: {} });
    expect(empty.status).toBe(400);
  });
});

function openHub(url: string): Promise<{ ws: WebSocket; events: any[]; next: (type: string) => Promise<any> }> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url, { headers: { Origin: 'http://127.0.0.1:5173' } });
    const events: any[] = [];
    const waiters: { type: string; resolve: (e: any) => void }[] = [];
    ws.on('message', (raw) => {
      const e = JSON.parse(String(raw));
      events.push(e);
      for (const w of waiters.filter((x) => x.type === e.type)) {
        waiters.splice(waiters.indexOf(w), 1);
        w.resolve(e);
      }
    });
    ws.on('open', () =>
      resolve({
        ws,
        events,
        next: (type) => {
          const seen = events.find((e) => e.type === type);
          if (seen) return Promise.resolve(seen);
          return new Promise((res, rej) => {
            waiters.push({ type, resolve: res });
            setTimeout(() => rej(new Error(`no ${type} event`)), 3000);
          });
        },
      }),
    );
    ws.on('unexpected-response', (_req, res) => reject(new Error(`upgrade refused ${res.statusCode}`)));
    ws.on('error', reject);
  });
}

describe('ticket hub', () => {
  const hubUrl = (tok: string, org = nw.id) => `${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${encodeURIComponent(tok)}&organization_id=${org}`;

  it('pushes status and assignment events after REST changes', async () => {
    const hub = await openHub(hubUrl(token));
    try {
      const t = (await all('new')).items[0];
      const statuses = (await nwApi('/api/ticket-status?limit=50')).body.data.items;
      const progress = statuses.find((x: any) => x.name === 'In Progress');
      const r = await nwApi(`/api/tickets/${t.id}/status/${progress.id}`, { method: 'PUT' });
      expect(r.status).toBe(200);
      expect(r.body.data).toMatchObject({ ticket_status_id: progress.id, ticket_status_name: 'In Progress' });
      const ev = await hub.next('TICKET_STATUS');
      expect(ev.data).toMatchObject({
        id: t.id,
        ticket_number: t.ticket_number,
        ticket_status_name: 'In Progress',
        previous_status_name: t.ticket_status_name,
        changed_by_name: 'Demo User',
      });

      const agents = (await call(`${nw.server_url}/api/organizations/${nw.id}/agent/assignable?page=1&limit=50`, { token })).body.data.items;
      const lena = agents.find((a: any) => a.name === 'Lena Fischer');
      expect((await nwApi(`/api/tickets/${t.id}/assign/${lena.id}`, { method: 'PUT' })).status).toBe(200);
      const assigned = await hub.next('TICKET_ASSIGNED');
      expect(assigned.data).toMatchObject({ ticket_id: t.id, assigned_agent_user_id: lena.user_id, assigned_by_name: 'Demo User' });

      const history = (await nwApi(`/api/tickets/${t.id}/status-history`)).body.data;
      expect(history.at(-1)).toMatchObject({ ticket_status_id: progress.id, status_name: 'In Progress', changed_by_name: 'Demo User' });
    } finally {
      hub.ws.close();
    }
  });

  it('pushes NEW_TICKET and NEW_MESSAGE, and notifies the assignee', async () => {
    const hub = await openHub(hubUrl(token));
    try {
      const created = await nwApi('/api/tickets', { body: { title: 'Printer on fire', description: 'Smoke everywhere', priority: 3 } });
      expect(created.status).toBe(201);
      const ev = await hub.next('NEW_TICKET');
      expect(ev.data).toMatchObject({ id: created.body.data.id, title: 'Printer on fire', created_by_name: 'Demo User' });
      expect(ev.data.ticket_number).toMatch(/^NW-\d+$/);
      const msg = await nwApi(`/api/chat/${created.body.data.id}/messages`, { body: { content: 'On my way with an extinguisher' } });
      expect(msg.status).toBe(201);
      const m = await hub.next('NEW_MESSAGE');
      expect(m.data).toMatchObject({ ticket_id: created.body.data.id, preview: 'On my way with an extinguisher', sender_name: 'Demo User' });
      const got = (await nwApi(`/api/tickets/${created.body.data.id}`)).body.data;
      expect(got).toMatchObject({ priority: 3, sla_policy_name: 'Critical', sla_response_status: 'met', sla_resolution_status: 'running' });
    } finally {
      hub.ws.close();
    }
  });

  it('refuses a socket without a valid token or for another organization', async () => {
    await expect(openHub(hubUrl('garbage'))).rejects.toThrow(/401/);
    await expect(openHub(hubUrl(token, hb.id))).rejects.toThrow(/403/);
  });

  it('closes sockets on the test control', async () => {
    const hub = await openHub(hubUrl(token));
    const closed = new Promise<number>((resolve) => hub.ws.on('close', (code) => resolve(code)));
    expect((await call(`${s.authUrl}/__test__/close-sockets`, { method: 'POST' })).body.data.closed).toBeGreaterThan(0);
    expect(await closed).toBe(1012);
  });
});

describe('read marks, notifications, statuses', () => {
  it('clears the unread count of a ticket for the reader only', async () => {
    const t = (await all('unread')).items[0];
    expect((await nwApi(`/api/tickets/${t.id}/read`, { method: 'PUT' })).status).toBe(200);
    expect((await nwApi(`/api/tickets/${t.id}`)).body.data.unread_count).toBe(0);
  });

  it('lists, marks and clears notifications', async () => {
    const list = (await nwApi('/api/notifications?page=1&limit=50')).body.data;
    expect(list.notifications.length).toBeGreaterThan(0);
    expect(list.unread_count).toBe(list.notifications.filter((n: any) => !n.read_at).length);
    const unread = list.notifications.find((n: any) => !n.read_at);
    expect((await api(`/api/notifications/${unread.id}/read`, { method: 'POST' })).status).toBe(200);
    expect((await nwApi('/api/notifications')).body.data.unread_count).toBe(list.unread_count - 1);
    // Someone else's token cannot touch it.
    expect((await call(`${nw.server_url}/api/notifications/${unread.id}`, { method: 'DELETE', token: (await signIn(s, 'lena')).access })).status).toBe(404);
    await nwApi('/api/notifications/read-all', { method: 'POST' });
    expect((await nwApi('/api/notifications')).body.data.unread_count).toBe(0);
  });

  it('inserts a status at a taken order number and shifts the others', async () => {
    const r = await nwApi('/api/ticket-status/create', { body: { name: 'Escalated', order_number: 2, system_status: 1 } });
    expect(r.status).toBe(201);
    const items = (await nwApi('/api/ticket-status?page=1&limit=50')).body.data.items;
    expect(items.map((x: any) => x.name).slice(0, 3)).toEqual(['Open', 'Escalated', 'In Progress']);
    expect(items.map((x: any) => x.order_number)).toEqual(items.map((_: any, i: number) => i + 1));
    const used = items.find((x: any) => x.ticket_count > 0);
    const del = await nwApi(`/api/ticket-status/${used.id}`, { method: 'DELETE' });
    expect(del.status).toBe(409);
    expect((await nwApi('/api/ticket-status/create', { body: { name: 'X', order_number: 0, system_status: 9 } })).status).toBe(400);
  });

  it('checks the agent in and out with duty periods', async () => {
    const on = await call(`${nw.server_url}/api/me/availability`, { method: 'PUT', token, body: { available: true } });
    expect(on.body.data).toMatchObject({ available: true, reason: 'manual' });
    const off = await call(`${nw.server_url}/api/me/availability`, { method: 'PUT', token, body: { available: false, reason: 'idle' } });
    expect(off.body.data).toMatchObject({ available: false, reason: 'idle' });
    expect((await call(`${nw.server_url}/api/me/availability`, { method: 'PUT', token, body: { available: 'yes' } })).status).toBe(400);
  });

  it('reports storage and finds contacts for the palette', async () => {
    const st = (await api(`/api/organizations/${nw.id}/storage?top=5`)).body.data;
    expect(st.largest_files.length).toBeLessThanOrEqual(5);
    expect(st.used_bytes).toBeGreaterThan(0);
    expect(st.unsized_files).toBeGreaterThanOrEqual(0);
    const c = (await nwApi('/api/contacts/search?page=1&limit=8&types=1&q=Acme')).body.data.items;
    expect(c.map((x: any) => x.display_name)).toEqual(['Acme Robotics']);
  });
});
