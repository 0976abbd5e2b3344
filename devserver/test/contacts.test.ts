import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { call, orgCall, startAsDemo, type Org } from './helpers';

let s: DevServer;
let token: string; // demo owns northwind
let hbToken: string; // demo is an agent in harbor
let nw: Org;
let hb: Org;

const nwApi = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(nw, token, path, o);
const hbApi = (path: string, o: Parameters<typeof call>[1] = {}) => orgCall(hb, hbToken, path, o);

beforeAll(async () => {
  ({ s, nw, hb, nwToken: token, hbToken } = await startAsDemo());
});
afterAll(() => s.close());

async function page(path: string) {
  const r = await nwApi(path);
  expect(r.status, JSON.stringify(r.body)).toBe(200);
  return r.body.data as { items: any[]; pagination: { total: number; totalPages: number } };
}

/** A seeded person with a second e-mail and phone (every third one has them). */
async function richContact() {
  const all = await page('/api/contacts?types=0&page=1&limit=100');
  const c = all.items.find((x) => x.emails.length > 1 && x.phone_numbers.length > 1 && x.addresses.length > 0);
  expect(c).toBeTruthy();
  return c;
}

describe('contact lists', () => {
  it('lists one kind ten a page with the page count', async () => {
    const p = await page('/api/contacts?types=0&page=1&limit=10');
    expect(p.items).toHaveLength(10);
    expect(p.items.every((x) => x.type === 0)).toBe(true);
    expect(p.pagination.total).toBe(40);
    expect(p.pagination.totalPages).toBe(4);
    expect((await page('/api/contacts?types=1&page=1&limit=10')).pagination.total).toBe(10);
    expect((await page('/api/contacts?types=2&page=1&limit=10')).pagination.total).toBe(4);
  });

  it('finds a record by part of its name, of any of its e-mails and of any phone number however it is spaced', async () => {
    const c = await richContact();
    const second = c.emails.find((e: any) => !e.is_primary).email as string;
    const workPhone = c.phone_numbers.find((p: any) => !p.is_primary).number as string; // "+44 20 7946 1234"
    const digits = workPhone.replace(/\D/g, '');
    const cases: [string, string][] = [
      ['name part', c.last_name.slice(1, 5).toUpperCase()],
      ['primary e-mail part', c.email.split('@')[0].slice(2)],
      ['second e-mail part', second.split('@')[0]],
      ['phone as stored', workPhone.slice(-9)],
      ['phone digits only', digits.slice(-8)],
      ['phone with dashes', `${digits.slice(-8, -4)}-${digits.slice(-4)}`],
    ];
    for (const [what, text] of cases) {
      const found = await page(`/api/contacts/search?types=0&page=1&limit=50&q=${encodeURIComponent(text)}`);
      expect(
        found.items.map((x) => x.id),
        what,
      ).toContain(c.id);
      expect(
        found.items.every((x) => x.type === 0),
        what,
      ).toBe(true);
    }
  });

  it('treats LIKE wildcards in the search text as plain characters', async () => {
    expect((await page('/api/contacts/search?types=0&q=%25')).pagination.total).toBe(0);
    expect((await page('/api/contacts/search?types=0&q=_')).pagination.total).toBe(0);
    expect((await page("/api/contacts/search?types=0&q=' OR 1=1 --")).pagination.total).toBe(0);
  });

  it('filters customers by text and ignores a blank one', async () => {
    const all = await page('/api/contacts/filter?types=1&page=1&limit=10');
    const one = all.items[3];
    const found = await page(`/api/contacts/filter?types=1&page=1&limit=10&q=${encodeURIComponent(one.display_name.slice(0, 6))}`);
    expect(found.items.map((x) => x.id)).toContain(one.id);
    expect((await page('/api/contacts/filter?types=1&q=%20%20')).pagination.total).toBe(10);
  });

  it.each([
    ['/api/contacts?types=7', 'types'],
    ['/api/contacts?limit=0', 'limit'],
    ['/api/contacts/search?page=abc', 'page'],
    ['/api/contacts/code?type=', 'type'],
    ['/api/contacts/not-a-uuid', 'contact id'],
  ])('answers %s with a 400 naming %s', async (path, field) => {
    const r = await nwApi(path);
    expect(r.status).toBe(400);
    expect(r.body.success).toBe(false);
    expect(r.body.message).toContain(field);
  });

  it('hands out the next free code of a kind', async () => {
    expect((await nwApi('/api/contacts/code?type=0')).body.data.code).toBe('CONT-00041');
    expect((await nwApi('/api/contacts/code?type=2')).body.data.code).toBe('SUPP-00005');
  });
});

describe('reading a contact', () => {
  it('answers the full record with its sub-records', async () => {
    const c = await richContact();
    const r = await nwApi(`/api/contacts/${c.id}`);
    expect(r.status).toBe(200);
    expect(r.body.data).toMatchObject({ id: c.id, type: 0, code: c.code, display_name: c.display_name });
    expect(r.body.data.emails.filter((e: any) => e.is_primary)).toHaveLength(1);
    expect(r.body.data.addresses[0]).toMatchObject({ attribute_label: 'Work', is_primary: true });
  });

  it('answers an overview whose figures match the contact tickets', async () => {
    const c = await richContact();
    const o = (await nwApi(`/api/contacts/overview/${c.id}`)).body.data;
    const tickets = (await nwApi(`/api/tickets/contact/${c.id}?page=1&limit=100`)).body.data.items as any[];
    expect(o).toMatchObject({ display_name: c.display_name, primary_email: c.email, primary_phone: c.phone, entry_status: 0 });
    expect(o.stats.total_tickets).toBe(tickets.length);
    expect(o.stats.open_tickets).toBe(tickets.filter((t) => t.system_status < 3).length);
    expect(o.recent_tickets.length).toBe(Math.min(5, tickets.length));
    for (const t of o.recent_tickets) expect(['Low', 'Medium', 'High', 'Urgent']).toContain(t.priority);
    expect(typeof o.stats.last_activity).toBe('string');
  });

  it('does not show a record of another organization', async () => {
    const c = await richContact();
    const r = await hbApi(`/api/contacts/${c.id}`);
    expect(r.status).toBe(404);
    expect(r.body.message).toBe('Contact not found');
  });
});

describe('associations', () => {
  it('adds, lists from both ends, renames and removes an association', async () => {
    const people = (await page('/api/contacts?types=0&page=4&limit=10')).items;
    const customers = (await page('/api/contacts?types=1&page=1&limit=10')).items;
    const person = people[9];
    const customer = customers.find((x) => x.id !== person.customer_id);
    const before = (await nwApi(`/api/associated-contacts/contact/${person.id}`)).body.data as any[];

    const add = await nwApi('/api/associated-contacts', {
      method: 'POST',
      body: { contact_id: person.id, associated_id: customer.id, related_name: 'Advisor' },
    });
    expect(add.status).toBe(201);
    const id = add.body.data.id;
    const mine = (await nwApi(`/api/associated-contacts/contact/${person.id}`)).body.data as any[];
    expect(mine).toHaveLength(before.length + 1);
    expect(mine.find((a) => a.id === id)).toMatchObject({ related_name: 'Advisor', contact: { display_name: customer.display_name } });
    const theirs = (await nwApi(`/api/associated-contacts/contact/${customer.id}`)).body.data as any[];
    expect(theirs.find((a) => a.id === id).contact.display_name).toBe(person.display_name);

    expect((await nwApi('/api/associated-contacts', { method: 'POST', body: { contact_id: customer.id, associated_id: person.id } })).status).toBe(400);
    expect((await nwApi(`/api/associated-contacts/${id}`, { method: 'PUT', body: { related_name: 'Mentor' } })).status).toBe(200);
    expect(((await nwApi(`/api/associated-contacts/contact/${person.id}`)).body.data as any[]).find((a) => a.id === id).related_name).toBe('Mentor');
    expect((await nwApi(`/api/associated-contacts/${id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await nwApi(`/api/associated-contacts/contact/${person.id}`)).body.data).toHaveLength(before.length);
    expect((await nwApi(`/api/associated-contacts/${id}`, { method: 'DELETE' })).status).toBe(404);
  });

  it.each([
    [{ contact_id: 'x', associated_id: 'y' }, 'contact_id must be a UUID'],
    [{ related_name: 'A' }, 'contact_id'],
  ])('refuses the body %o', async (body, text) => {
    const r = await nwApi('/api/associated-contacts', { method: 'POST', body });
    expect(r.status).toBe(400);
    expect(r.body.message).toContain(text);
  });

  it('refuses to associate a record with itself', async () => {
    const c = (await page('/api/contacts?types=1&page=1&limit=1')).items[0];
    const r = await nwApi('/api/associated-contacts', { method: 'POST', body: { contact_id: c.id, associated_id: c.id } });
    expect(r.status).toBe(400);
  });
});

describe('deleting a contact', () => {
  it('needs the delete right', async () => {
    const c = (await hbApi('/api/contacts?types=0&page=1&limit=1')).body.data.items[0];
    const r = await hbApi(`/api/contacts/${c.id}`, { method: 'DELETE' });
    expect(r.status).toBe(403);
    expect((await hbApi(`/api/contacts/${c.id}`)).status).toBe(200);
  });

  it('removes the record and its associations and keeps its tickets without it', async () => {
    const all = (await page('/api/contacts?types=0&page=1&limit=100')).items;
    let victim: any;
    let tickets: any[] = [];
    for (const c of all) {
      tickets = (await nwApi(`/api/tickets/contact/${c.id}?page=1&limit=100`)).body.data.items;
      const assoc = (await nwApi(`/api/associated-contacts/contact/${c.id}`)).body.data;
      if (tickets.length > 0 && assoc.length > 0) {
        victim = c;
        break;
      }
    }
    expect(victim).toBeTruthy();
    const r = await nwApi(`/api/contacts/${victim.id}`, { method: 'DELETE' });
    expect(r.status).toBe(200);
    expect(r.body.success).toBe(true);
    expect((await nwApi(`/api/contacts/${victim.id}`)).status).toBe(404);
    expect((await nwApi(`/api/associated-contacts/contact/${victim.id}`)).status).toBe(404);
    const kept = await nwApi(`/api/tickets/${tickets[0].id}`);
    expect(kept.status).toBe(200);
    expect(kept.body.data.contact_id).toBeNull();
    expect((await nwApi(`/api/contacts/${victim.id}`, { method: 'DELETE' })).status).toBe(404);
  });
});
