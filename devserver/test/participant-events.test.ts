import WebSocket from 'ws';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { call, claims, directory, orgCall, orgToken, signIn, startAsDemo, type Org } from './helpers';

let env: Awaited<ReturnType<typeof startAsDemo>>;
beforeAll(async () => {
  env = await startAsDemo();
});
afterAll(() => env.s.close());

describe('adding a participant', () => {
  it('tells the added agent on the hub and in their notification list, but not the one who added', async () => {
    const { s, nw, nwToken } = env;
    const lena = await signIn(s, 'lena');
    const lenaId = claims(lena.access).user_id as string;
    const lenaNw = (await directory(s, lena.access)).find((o: Org & { nick_name: string }) => o.nick_name === 'northwind')!;
    const lenaToken = await orgToken(lenaNw.server_url, lenaNw.id, lena.access);
    const ticket = (await orgCall(nw, nwToken, '/api/tickets', { body: { title: 'Printer on fire', priority: 1 } })).body.data;

    const ws = new WebSocket(`${nw.server_url.replace('http', 'ws')}/api/tickets/ws?token=${lenaToken}&organization_id=${nw.id}`);
    const events: any[] = [];
    ws.on('message', (m) => events.push(JSON.parse(String(m))));
    await new Promise((r) => ws.on('open', r));
    try {
      const added = await call(`${nw.server_url}/api/organizations/${nw.id}/tickets/${ticket.id}/participants`, {
        token: nwToken,
        body: { type: 2, user_id: lenaId },
      });
      expect(added.status).toBe(201);
      for (let i = 0; i < 50 && !events.some((e) => e.type === 'PARTICIPANT_ADDED'); i++) await new Promise((r) => setTimeout(r, 20));
      const event = events.find((e) => e.type === 'PARTICIPANT_ADDED');
      expect(event?.data).toMatchObject({
        ticket_id: ticket.id,
        ticket_number: ticket.ticket_number,
        ticket_title: 'Printer on fire',
        participant_user_id: lenaId,
      });
      expect(event.data.added_by_name).toBeTruthy();

      const list = (await orgCall(nw, lenaToken, '/api/notifications?page=1&limit=10')).body.data;
      const items = (list.items ?? list) as any[];
      expect(items.find((n) => n.type === 'PARTICIPANT_ADDED')).toMatchObject({ title: `${ticket.ticket_number} added you` });
      const demoList = (await orgCall(nw, nwToken, '/api/notifications?page=1&limit=50')).body.data;
      expect(((demoList.items ?? demoList) as any[]).some((n) => n.type === 'PARTICIPANT_ADDED' && n.ticket_id === ticket.id)).toBe(false);
    } finally {
      ws.close();
    }
  });
});
