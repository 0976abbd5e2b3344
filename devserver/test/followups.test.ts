import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { openChatSocket, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let nw: Org;
let token: string;

interface Agent {
  id: string;
  user_id: string | null;
  name: string;
  email: string;
  participant_type: number;
  status: number;
}
let agents: Agent[];

const api = (path: string, o: Parameters<typeof orgCall>[3] = {}) => orgCall(nw, token, path, o);
const agent = (mail: string) => agents.find((a) => a.email === mail)!;

beforeAll(async () => {
  ({ s, nw, nwToken: token } = await startAsDemo());
  agents = (await orgCall(nw, token, `/api/organizations/${nw.id}/agent?page=1&limit=200`)).body.data.items;
});
afterAll(() => s.close());

describe('automatic participants', () => {
  it('are added to every new ticket, except the one assigned to it', async () => {
    const lena = agent('lena@northwind.test');
    const amara = agent('amara@northwind.test');
    const jonas = agent('jonas@northwind.test');
    expect((await api('/api/ticket-settings', { method: 'PUT', body: { auto_participant_ids: [lena.user_id, amara.user_id, jonas.user_id] } })).status).toBe(
      200,
    );

    const made = await api('/api/tickets', { body: { title: 'Printer on fire', assigned_agent_id: amara.id } });
    expect(made.status).toBe(201);
    const got = (await api(`/api/tickets/${made.body.data.id}`)).body.data;
    expect(got.assigned_agent_id).toBe(amara.id);
    expect(got.participants.map((p: { id: string }) => p.id).sort()).toEqual([lena.id, jonas.id].sort());
    const listed = await orgCall(nw, token, `/api/organizations/${nw.id}/tickets/${got.id}/participants?page=1&limit=50`);
    expect(listed.body.data.map((p: { id: string }) => p.id)).toEqual([amara.id, ...got.participants.map((p: { id: string }) => p.id)]);

    // Without settings nothing is added.
    await api('/api/ticket-settings', { method: 'PUT', body: { auto_participant_ids: [] } });
    const bare = await api('/api/tickets', { body: { title: 'Quiet one' } });
    expect((await api(`/api/tickets/${bare.body.data.id}`)).body.data.participants).toEqual([]);
  });
});

const openChat = (ticket: string) => openChatSocket(nw.server_url, ticket, token);

describe('reassignment', () => {
  it('writes a system message into the conversation and pushes it on the chat socket', async () => {
    const lena = agent('lena@northwind.test');
    const jonas = agent('jonas@northwind.test');
    const ticket = (await api('/api/tickets', { body: { title: 'Who takes this?' } })).body.data.id as string;
    const chat = await openChat(ticket);
    try {
      expect((await api(`/api/tickets/${ticket}/assign/${lena.id}`, { method: 'PUT' })).status).toBe(200);
      expect(await chat.next()).toMatchObject({ type: 5, content: `Ticket reassigned from Unassigned to ${lena.name}`, sender_name: 'Demo User' });
      expect((await api(`/api/tickets/${ticket}`, { method: 'PUT', body: { assigned_agent_id: jonas.id } })).status).toBe(200);
      expect(await chat.next()).toMatchObject({ type: 5, content: `Ticket reassigned from ${lena.name} to ${jonas.name}` });
      // Assigning the same agent again changes nothing and says nothing.
      await api(`/api/tickets/${ticket}/assign/${jonas.id}`, { method: 'PUT' });
      await api(`/api/tickets/${ticket}`, { method: 'PUT', body: { assigned_agent_id: null } });
      expect(await chat.next()).toMatchObject({ type: 5, content: `Ticket reassigned from ${jonas.name} to Unassigned` });
      const history = (await api(`/api/chat/${ticket}/messages?page=1&limit=50`)).body.data.items.map((m: { content: string }) => m.content);
      expect(history).toEqual([
        `Ticket reassigned from ${jonas.name} to Unassigned`,
        `Ticket reassigned from ${lena.name} to ${jonas.name}`,
        `Ticket reassigned from Unassigned to ${lena.name}`,
      ]);
    } finally {
      chat.ws.close();
    }
  });
});
