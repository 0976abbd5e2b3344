// Deterministic demo data: the same ids, names and texts on every run; times
// are placed relative to the moment of seeding so the workspace looks alive.
import { DEMO_PHONE_NUMBER_ID } from '../whatsapp/config';
import { hashPassword } from '../auth/crypto';
import { DEFAULT_ATTRIBUTES } from './attributes';
import { insertOrganization } from './orgs';
import { TABLES_CHILDREN_FIRST } from './schema';
import type { Store } from './store';

export const DEMO = { username: 'demo', email: 'demo@tavrix.test' } as const;
export const SEED_IDS = {
  northwind: '0b6f3c52-6a1e-4d7b-9f20-7c3e1a5d9b01',
  harbor: '1c7a4d63-7b2f-4e8c-8a31-8d4f2b6eac02',
} as const;

function rng(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: <T>(xs: readonly T[]): T => xs[Math.floor(next() * xs.length)],
    weighted: <T>(pairs: readonly [T, number][]): T => {
      const total = pairs.reduce((s, [, w]) => s + w, 0);
      let x = next() * total;
      for (const [v, w] of pairs) if ((x -= w) < 0) return v;
      return pairs[pairs.length - 1][0];
    },
    uuid: () => {
      const b = Array.from({ length: 16 }, () => Math.floor(next() * 256));
      b[6] = (b[6] & 0x0f) | 0x40;
      b[8] = (b[8] & 0x3f) | 0x80;
      const h = b.map((x) => x.toString(16).padStart(2, '0')).join('');
      return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
    },
  };
}

const COUNTRIES: [string, string, string, number, string][] = [
  ['Australia', 'AU', '+61', 9, 'State'],
  ['Brazil', 'BR', '+55', 11, 'State'],
  ['Canada', 'CA', '+1', 10, 'Province'],
  ['Egypt', 'EG', '+20', 10, 'Governorate'],
  ['France', 'FR', '+33', 9, 'NoRegion'],
  ['Germany', 'DE', '+49', 11, 'NoRegion'],
  ['India', 'IN', '+91', 10, 'State'],
  ['Japan', 'JP', '+81', 10, 'Prefecture'],
  ['Kenya', 'KE', '+254', 9, 'County'],
  ['Netherlands', 'NL', '+31', 9, 'NoRegion'],
  ['Saudi Arabia', 'SA', '+966', 9, 'Region'],
  ['Spain', 'ES', '+34', 9, 'Province'],
  ['United Arab Emirates', 'AE', '+971', 9, 'Emirate'],
  ['United Kingdom', 'GB', '+44', 10, 'County'],
  ['United States', 'US', '+1', 10, 'State'],
];
const FIRST = [
  'Aisha',
  'Ben',
  'Chloe',
  'Daniel',
  'Elena',
  'Farid',
  'Grace',
  'Hugo',
  'Ines',
  'Jamal',
  'Keiko',
  'Liam',
  'Maya',
  'Noah',
  'Olga',
  'Pablo',
  'Quinn',
  'Rosa',
  'Samir',
  'Tara',
  'Uma',
  'Victor',
  'Wen',
  'Yara',
  'Zoe',
];
const LAST = [
  'Adams',
  'Bauer',
  'Costa',
  'Dubois',
  'Evans',
  'Fischer',
  'Garcia',
  'Haddad',
  'Ito',
  'Jensen',
  'Khan',
  'Lopez',
  'Moreau',
  'Novak',
  'Okafor',
  'Petrov',
  'Rossi',
  'Silva',
  'Tanaka',
  'Weber',
];
const COMPANIES = [
  'Acme Robotics',
  'Bluewave Foods',
  'Cobalt Health',
  'Delta Freight',
  'Evergreen Schools',
  'Fjord Energy',
  'Granite Legal',
  'Helix Labs',
  'Iris Media',
  'Juniper Hotels',
  'Kestrel Air',
  'Lumen Retail',
  'Meridian Bank',
  'Nimbus Cloud',
  'Orchid Travel',
  'Pioneer Motors',
];
const SUPPLIERS = ['Paperline Supplies', 'Voltix Components', 'Crateworks Packaging', 'Swift Couriers', 'Northstar Hosting', 'Brightdesk Furniture'];
const SUBJECTS = [
  'Cannot sign in to the customer portal',
  'Invoice {n} shows the wrong amount',
  'Delivery delayed for order {n}',
  'Request for a refund on order {n}',
  'App crashes when uploading photos',
  'Password reset e-mail never arrives',
  'Need to change the billing address',
  'Duplicate charge on my card',
  'Question about the premium plan',
  'Export to spreadsheet is missing columns',
  'Two-factor codes are rejected',
  'Damaged item in shipment {n}',
  'How do I add another user?',
  'Sync with the warehouse stopped',
  'Report totals do not match',
  'Please cancel my subscription',
  'Website is slow since this morning',
  'Wrong size delivered',
  'API returns 429 too often',
  'Cannot download the latest invoice',
  'Feature request: dark mode',
  'Tracking number does not work',
  'Contract renewal questions',
  'Data import failed halfway',
  'Notifications arrive twice',
  'Need a copy of the signed agreement',
  'Missing items in order {n}',
  'Account locked after update',
];
const CUSTOMER_LINES = [
  'Hello, I have a problem I cannot solve on my own.',
  'This started yesterday and is still happening.',
  'Could you please look into it soon? It blocks our team.',
  'I attached a screenshot of what I see.',
  'Any update on this?',
  'Thanks, that helped partly, but the issue is back.',
  'We tried again this morning with the same result.',
  'Great, it works now. Thank you!',
  'Is there a workaround in the meantime?',
  'Our finance team needs this before the end of the month.',
];
const AGENT_LINES = [
  'Thanks for reaching out — I am looking into this now.',
  'Could you send me the exact error message you see?',
  'I have forwarded this to our technical team.',
  'We found the cause and deployed a fix. Could you check again?',
  'I have issued the correction; it will show on your next statement.',
  'Thanks for your patience. This should be resolved now.',
  'I have updated your account as requested.',
  'Could you confirm the order number, please?',
  'We are still waiting for the carrier to confirm.',
  'I am closing this for now; reply any time if it comes back.',
];
const FILES: [string, string][] = [
  ['screenshot.png', 'image/png'],
  ['invoice.pdf', 'application/pdf'],
  ['logs.zip', 'application/zip'],
  ['photo.jpg', 'image/jpeg'],
  ['export.csv', 'text/csv'],
  ['contract.pdf', 'application/pdf'],
  ['recording.mp4', 'video/mp4'],
];

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

const hashCache = new Map<string, string>();
async function cachedHash(username: string, password: string): Promise<string> {
  const key = `${username}\0${password}`;
  let h = hashCache.get(key);
  if (!h) {
    h = await hashPassword(password);
    hashCache.set(key, h);
  }
  return h;
}

export interface SeedOptions {
  appId: string;
  demoPassword: string;
  now: number;
}

export async function prepareSeed(o: SeedOptions) {
  const hashes = await Promise.all(['demo', 'ravi', 'lena'].map((u) => cachedHash(u, o.demoPassword)));
  return { hashes: { demo: hashes[0], ravi: hashes[1], lena: hashes[2] } };
}

export function clearAll(store: Store): void {
  store.tx(() => {
    for (const t of TABLES_CHILDREN_FIRST) store.run(`DELETE FROM ${t}`);
  });
}

export async function seed(store: Store, o: SeedOptions): Promise<void> {
  const prepared = await prepareSeed(o);
  store.tx(() => seedSync(store, o, prepared.hashes));
}

function seedSync(store: Store, o: SeedOptions, hashes: Record<'demo' | 'ravi' | 'lena', string>): void {
  const r = rng(20250611);
  const now = o.now;
  const base = now - 120 * DAY;

  const countryIds: string[] = [];
  for (const [name, iso, code, digits, region] of COUNTRIES) {
    const id = r.uuid();
    countryIds.push(id);
    store.run(
      'INSERT INTO countries (id, name, iso, phone_number_code, phone_digit_count, region_type) VALUES (?, ?, ?, ?, ?, ?)',
      id,
      name,
      iso,
      code,
      digits,
      region,
    );
  }
  // The account's attributes are the ones each new workspace starts with.
  for (const [kind, names] of DEFAULT_ATTRIBUTES)
    for (const name of names) store.run('INSERT INTO account_attributes (id, attribute_type, name) VALUES (?, ?, ?)', r.uuid(), kind, name);

  interface SeedUser {
    key: string;
    id: string;
    username: string;
    email: string;
    first: string;
    last: string;
    hash: string | null;
  }
  const users: SeedUser[] = [
    { key: 'demo', id: r.uuid(), username: DEMO.username, email: DEMO.email, first: 'Demo', last: 'User', hash: hashes.demo },
    { key: 'ravi', id: r.uuid(), username: 'ravi', email: 'ravi@harbor.test', first: 'Ravi', last: 'Menon', hash: hashes.ravi },
    { key: 'lena', id: r.uuid(), username: 'lena', email: 'lena@northwind.test', first: 'Lena', last: 'Fischer', hash: hashes.lena },
    { key: 'amara', id: r.uuid(), username: 'amara', email: 'amara@northwind.test', first: 'Amara', last: 'Okafor', hash: null },
    { key: 'jonas', id: r.uuid(), username: 'jonas', email: 'jonas@northwind.test', first: 'Jonas', last: 'Berg', hash: null },
    { key: 'sofia', id: r.uuid(), username: 'sofia', email: 'sofia@northwind.test', first: 'Sofia', last: 'Reyes', hash: null },
    { key: 'kenji', id: r.uuid(), username: 'kenji', email: 'kenji@harbor.test', first: 'Kenji', last: 'Sato', hash: null },
    { key: 'priya', id: r.uuid(), username: 'priya', email: 'priya@harbor.test', first: 'Priya', last: 'Nair', hash: null },
  ];
  const byKey = Object.fromEntries(users.map((u) => [u.key, u]));
  for (const u of users)
    store.run(
      `INSERT INTO users (id, username, email, first_name, last_name, password_hash, verified, country_id, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)`,
      u.id,
      u.username,
      u.email,
      u.first,
      u.last,
      u.hash,
      countryIds[13],
      base,
      base,
    );

  interface OrgPlan {
    id: string;
    name: string;
    nick: string;
    tenant: number;
    prefix: string;
    owner: string;
    members: [string, 'admin' | 'agent' | 'watcher', string][];
    statuses: { name: string; system: number }[];
    tickets: number;
    customers: number;
    contacts: number;
    suppliers: number;
    plan: { name: string; baseMb: number; unlimited: boolean };
  }
  const plans: OrgPlan[] = [
    {
      id: SEED_IDS.northwind,
      name: 'Northwind Support',
      nick: 'northwind',
      tenant: 0,
      prefix: 'NW',
      owner: 'demo',
      members: [
        ['lena', 'admin', 'Support Lead'],
        ['amara', 'agent', 'Support Engineer'],
        ['jonas', 'agent', 'Support Engineer'],
        ['sofia', 'watcher', 'Account Manager'],
      ],
      statuses: [
        { name: 'Open', system: 0 },
        { name: 'In Progress', system: 1 },
        { name: 'In Review', system: 1 },
        { name: 'Waiting for Customer', system: 2 },
        { name: 'Resolved', system: 3 },
        { name: 'Closed', system: 4 },
      ],
      tickets: 140,
      customers: 10,
      contacts: 40,
      suppliers: 4,
      plan: { name: 'Growth', baseMb: 5120, unlimited: false },
    },
    {
      id: SEED_IDS.harbor,
      name: 'Harbor Logistics',
      nick: 'harbor',
      tenant: 1,
      prefix: 'HB',
      owner: 'ravi',
      members: [
        ['demo', 'agent', 'Dispatcher'],
        ['kenji', 'agent', 'Dispatcher'],
        ['priya', 'agent', 'Customer Care'],
      ],
      statuses: [
        { name: 'New', system: 0 },
        { name: 'Working', system: 1 },
        { name: 'Waiting Customer', system: 2 },
        { name: 'Done', system: 3 },
        { name: 'Closed', system: 4 },
      ],
      tickets: 60,
      customers: 6,
      contacts: 20,
      suppliers: 2,
      plan: { name: 'Starter', baseMb: 1024, unlimited: false },
    },
  ];

  for (const plan of plans) {
    const owner = byKey[plan.owner];
    const ownerName = `${owner.first} ${owner.last}`;
    const made = insertOrganization(
      store,
      {
        id: plan.id,
        appId: o.appId,
        name: plan.name,
        nickName: plan.nick,
        tenant: plan.tenant,
        email: `support@${plan.nick}.test`,
        phone: '2025550100',
        address: { line1: '1 Harbour Street', city: 'London', country_id: countryIds[13] },
        ticketPrefix: plan.prefix,
        ownerUserId: owner.id,
        ownerEmail: owner.email,
        ownerName,
        ownerUsername: owner.username,
        plan: plan.plan,
        statuses: plan.statuses,
        now: base,
      },
      r.uuid,
    );

    // Agents.
    const agents: { id: string; userId: string | null; name: string; type: number }[] = [{ id: made.ownerAgentId, userId: owner.id, name: ownerName, type: 2 }];
    for (const [key, role, designation] of plan.members) {
      const u = byKey[key];
      const aid = r.uuid();
      const type = role === 'watcher' ? 1 : 2;
      store.run(
        `INSERT INTO agents (id, org_id, user_id, email, name, role_id, participant_type, username, team, department, designation, phone, employee_id, joining_date, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        aid,
        plan.id,
        u.id,
        u.email,
        `${u.first} ${u.last}`,
        made.roles[role],
        type,
        u.username,
        'Support',
        'Customer Success',
        designation,
        `+4420755501${r.int(10, 99)}`,
        `E-${r.int(1000, 9999)}`,
        new Date(base - r.int(30, 900) * DAY).toISOString().slice(0, 10),
        base,
      );
      const available = r.next() < 0.5 ? 1 : 0;
      store.run(
        'INSERT INTO availability (agent_id, org_id, available, reason, changed_at) VALUES (?, ?, ?, ?, ?)',
        aid,
        plan.id,
        available,
        available ? 'manual' : r.pick(['manual', 'idle', 'logout']),
        now - r.int(5, 600) * MIN,
      );
      agents.push({ id: aid, userId: u.id, name: `${u.first} ${u.last}`, type });
    }
    // An invitation that has not been accepted yet.
    store.run(
      'INSERT INTO agents (id, org_id, user_id, email, name, role_id, participant_type, created_at) VALUES (?, ?, NULL, ?, ?, ?, 2, ?)',
      r.uuid(),
      plan.id,
      `new.agent@${plan.nick}.test`,
      '',
      made.roles.agent,
      base,
    );
    // Duty sessions over the last two weeks.
    for (const a of agents)
      for (let d = 14; d >= 1; d--) {
        if (r.next() < 0.3) continue;
        const start = now - d * DAY + r.int(7, 10) * HOUR;
        store.run(
          'INSERT INTO duty_sessions (id, org_id, agent_id, started_at, ended_at, end_reason) VALUES (?, ?, ?, ?, ?, ?)',
          r.uuid(),
          plan.id,
          a.id,
          start,
          start + r.int(3, 9) * HOUR,
          r.pick(['manual', 'idle', 'logout', 'offline']),
        );
      }

    // Customers, contacts, suppliers.
    const customers: { id: string; name: string }[] = [];
    const contacts: { id: string; name: string; customerId: string | null }[] = [];
    const insertContact = (type: number, n: number, first: string, last: string, display: string, company: string, customerId: string | null) => {
      const id = r.uuid();
      const prefix = ['CONT', 'CUST', 'SUPP'][type];
      const mail = type === 0 ? `${first}.${last}@${company.split(' ')[0]}.example`.toLowerCase() : `hello@${display.split(' ')[0]}.example`.toLowerCase();
      const phone = `+44${r.int(7000000000, 7999999999)}`;
      store.run(
        `INSERT INTO contacts (id, org_id, type, code, title, first_name, last_name, display_name, company_name, entry_status, customer_id,
           emails, phone_numbers, addresses, primary_email, primary_phone, created_by, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        id,
        plan.id,
        type,
        `${prefix}-${String(n).padStart(5, '0')}`,
        type === 0 ? r.pick(['Mr.', 'Ms.', 'Mrs.', 'Dr.', 'Mx.']) : '',
        first,
        last,
        display,
        company,
        customerId,
        JSON.stringify([{ email: mail, is_primary: true, attribute_label: 'Work' }]),
        JSON.stringify([{ number: phone, is_primary: true, attribute_label: 'Mobile' }]),
        JSON.stringify([]),
        mail,
        phone,
        ownerName,
        base + n * HOUR,
        base + n * HOUR,
      );
      return id;
    };
    const companyPool = plan.tenant === 0 ? COMPANIES.slice(0, plan.customers) : COMPANIES.slice(10, 10 + plan.customers);
    companyPool.forEach((c, i) => customers.push({ id: insertContact(1, i + 1, '', '', c, c, null), name: c }));
    for (let i = 0; i < plan.contacts; i++) {
      const first = FIRST[(i * 7 + plan.tenant * 3) % FIRST.length];
      const last = LAST[(i * 11 + plan.tenant * 5) % LAST.length];
      const cust = customers[i % customers.length];
      contacts.push({ id: insertContact(0, i + 1, first, last, `${first} ${last}`, cust.name, cust.id), name: `${first} ${last}`, customerId: cust.id });
    }
    (plan.tenant === 0 ? SUPPLIERS.slice(0, plan.suppliers) : SUPPLIERS.slice(4, 4 + plan.suppliers)).forEach((s, i) =>
      insertContact(2, i + 1, '', '', s, s, null),
    );

    // More e-mails, phones and addresses, and associations between records. A separate generator
    // keeps the rest of the demo data as it was.
    const rc = rng(4242 + plan.tenant);
    const street = () => `${rc.int(1, 220)} ${rc.pick(['King', 'Mill', 'Station', 'Harbour', 'Church', 'Park'])} ${rc.pick(['Street', 'Road', 'Lane'])}`;
    const address = (label: string, primary: boolean) => ({
      attribute_label: label,
      line1: street(),
      line2: '',
      city: rc.pick(['London', 'Leeds', 'Bristol', 'Glasgow', 'Cardiff']),
      region: '',
      postal_code: `${rc.pick(['EC1', 'LS2', 'BS1', 'G12', 'CF10'])} ${rc.int(1, 9)}AB`,
      country_id: countryIds[13],
      latitude: '',
      longitude: '',
      is_primary: primary,
    });
    contacts.forEach((ct, i) => {
      if (i % 3 !== 0) return;
      const row = store.get<{ emails: string; phone_numbers: string; first_name: string; last_name: string }>(
        'SELECT emails, phone_numbers, first_name, last_name FROM contacts WHERE id = ?',
        ct.id,
      )!;
      const emails = [
        ...JSON.parse(row.emails),
        { email: `${row.first_name}.${row.last_name}${i}@mail.example`.toLowerCase(), is_primary: false, attribute_label: 'Personal' },
      ];
      const phones = [
        ...JSON.parse(row.phone_numbers),
        { number: `+44 20 7946 ${String(rc.int(0, 9999)).padStart(4, '0')}`, country_id: countryIds[13], is_primary: false, attribute_label: 'Work' },
      ];
      store.run(
        'UPDATE contacts SET emails = ?, phone_numbers = ?, addresses = ? WHERE id = ?',
        JSON.stringify(emails),
        JSON.stringify(phones),
        JSON.stringify([address('Work', true)]),
        ct.id,
      );
    });
    for (const cu of customers)
      store.run('UPDATE contacts SET addresses = ? WHERE id = ?', JSON.stringify([address('Billing', true), address('Shipping', false)]), cu.id);
    const associate = (a: string, b: string, related: string, at: number) =>
      store.run(
        'INSERT INTO contact_associations (id, org_id, contact_id, associated_id, related_name, created_at) VALUES (?, ?, ?, ?, ?, ?)',
        rc.uuid(),
        plan.id,
        a,
        b,
        related,
        at,
      );
    contacts.forEach((ct, i) => {
      if (i % 2 === 0) {
        const other = customers[(i + 3) % customers.length];
        if (other.id !== ct.customerId) associate(ct.id, other.id, rc.pick(['Consultant', 'Billing contact', 'Partner']), base + i * MIN);
      }
      if (i % 5 === 0 && contacts[i + 1]) associate(ct.id, contacts[i + 1].id, rc.pick(['Colleague', 'Manager']), base + i * MIN + 1);
    });

    // Tickets with their conversations.
    const workers = agents.filter((a) => a.type === 2);
    const me = agents.find((a) => a.userId === byKey.demo.id)!;
    const statusesBySystem = (sys: number) => made.statuses.filter((s) => s.system === sys);
    const ticketRows: { id: string; created: number }[] = [];
    const starts = Array.from({ length: plan.tickets }, () => now - r.int(10, 30 * 24 * 60) * MIN).sort((a, b) => a - b);
    starts.forEach((created, i) => {
      const id = r.uuid();
      const contact = r.pick(contacts);
      const priority = r.weighted([
        [0, 35],
        [1, 35],
        [2, 20],
        [3, 10],
      ] as [number, number][]);
      const system = r.weighted([
        [0, 20],
        [1, 25],
        [2, 15],
        [3, 20],
        [4, 20],
      ] as [number, number][]);
      const status = r.pick(statusesBySystem(system));
      const unassigned = system === 0 ? r.next() < 0.6 : r.next() < 0.05;
      const assignee = unassigned ? null : r.next() < 0.32 ? me : r.pick(workers);
      const subject = r.pick(SUBJECTS).replace('{n}', String(r.int(10000, 99999)));
      const number = `${plan.prefix}-${1001 + i}`;
      const messageCount = r.int(2, 7);
      const span = Math.max(5 * MIN, Math.min(now - created - MIN, r.int(30, 4 * 24 * 60) * MIN));
      const times = Array.from({ length: messageCount }, (_, k) => created + Math.floor((span * k) / Math.max(1, messageCount - 1)));
      const msgs: { at: number; agent: boolean; text: string }[] = times.map((at, k) => ({
        at,
        agent: k % 2 === 1 && assignee !== null,
        text: k === 0 ? `${subject}. ${r.pick(CUSTOMER_LINES)}` : k % 2 === 1 && assignee !== null ? r.pick(AGENT_LINES) : r.pick(CUSTOMER_LINES),
      }));
      const last = msgs[msgs.length - 1];
      const firstResponse = msgs.find((m) => m.agent)?.at ?? null;
      const resolvedAt = system >= 3 ? last.at + r.int(1, 120) * MIN : null;
      store.run(
        `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, assigned_agent_id, contact_id, customer_id,
           created_by_agent_id, created_by_name, sla_policy_id, first_response_at, resolved_at, created_at, updated_at, last_message_at, last_message_preview)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        id,
        plan.id,
        number,
        subject,
        msgs[0].text,
        priority,
        status.id,
        assignee?.id ?? null,
        contact.id,
        contact.customerId,
        null,
        contact.name,
        made.sla[priority],
        firstResponse,
        resolvedAt && resolvedAt < now ? resolvedAt : null,
        created,
        Math.min(now, resolvedAt ?? last.at),
        last.at,
        last.text.slice(0, 120),
      );
      for (const m of msgs)
        store.run(
          `INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_agent_id, sender_contact_id, sender_name, content, created_at)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
          r.uuid(),
          plan.id,
          id,
          m.agent ? 'agent' : 'contact',
          m.agent ? assignee!.id : null,
          m.agent ? null : contact.id,
          m.agent ? assignee!.name : contact.name,
          m.text,
          m.at,
        );
      const openStatus = made.statuses.find((s) => s.system === 0)!;
      store.run(
        'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, ?, ?)',
        r.uuid(),
        id,
        openStatus.id,
        openStatus.name,
        created,
        null,
        contact.name,
      );
      if (status.id !== openStatus.id)
        store.run(
          'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_agent_id, changed_by_name) VALUES (?, ?, ?, ?, ?, ?, ?)',
          r.uuid(),
          id,
          status.id,
          status.name,
          Math.min(now - MIN, (firstResponse ?? created) + MIN),
          assignee?.id ?? made.ownerAgentId,
          assignee?.name ?? ownerName,
        );
      // Participants and read marks.
      const watchers = new Set<string>();
      if (r.next() < 0.25) watchers.add(r.pick(agents).id);
      if (r.next() < 0.1) watchers.add(me.id);
      if (assignee) watchers.delete(assignee.id);
      for (const w of watchers) store.run('INSERT INTO ticket_participants (ticket_id, agent_id, added_at) VALUES (?, ?, ?)', id, w, created + MIN);
      const readers = [...watchers, ...(assignee ? [assignee.id] : [])];
      for (const reader of readers) {
        const upTo = r.next() < 0.75 ? last.at : msgs[Math.max(0, msgs.length - 2 - r.int(0, 1))].at;
        store.run('INSERT INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?)', id, reader, upTo);
      }
      ticketRows.push({ id, created });
      if (r.next() < 0.22) {
        const [fname, mime] = r.pick(FILES);
        store.run(
          'INSERT INTO attachments (id, org_id, ticket_id, file_name, mime_type, size_bytes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
          r.uuid(),
          plan.id,
          id,
          `${number.toLowerCase()}-${fname}`,
          mime,
          r.next() < 0.1 ? null : r.int(20_000, 6_000_000),
          created + MIN,
        );
      }
    });
    store.run('UPDATE organizations SET next_ticket_number = ? WHERE id = ?', 1001 + plan.tickets, plan.id);
    store.run(
      "INSERT INTO attachments (id, org_id, ticket_id, file_name, mime_type, size_bytes, created_at) VALUES (?, ?, NULL, 'brand-guide.pdf', 'application/pdf', 2400000, ?)",
      r.uuid(),
      plan.id,
      base,
    );

    // A few notifications for each member.
    for (const a of agents) {
      if (!a.userId) continue;
      for (let k = 0; k < 6; k++) {
        const t = r.pick(ticketRows);
        const type = r.pick(['NEW_TICKET', 'TICKET_ASSIGNED', 'TICKET_STATUS', 'NEW_MESSAGE', 'SLA_NEARING', 'SLA_BREACH']);
        const num = store.get<{ ticket_number: string; title: string }>('SELECT ticket_number, title FROM tickets WHERE id = ?', t.id)!;
        const at = now - r.int(5, 3 * 24 * 60) * MIN;
        const title = {
          NEW_TICKET: `New ticket ${num.ticket_number}`,
          TICKET_ASSIGNED: `${num.ticket_number} assigned to you`,
          TICKET_STATUS: `${num.ticket_number} status changed`,
          NEW_MESSAGE: `${num.ticket_number} · new message`,
          SLA_NEARING: '⏳ SLA due soon',
          SLA_BREACH: '⚠ SLA Breached',
        }[type]!;
        store.run(
          'INSERT INTO notifications (id, org_id, user_id, type, title, body, ticket_id, created_at, read_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
          r.uuid(),
          plan.id,
          a.userId,
          type,
          title,
          num.title,
          t.id,
          at,
          k < 3 ? null : at + HOUR,
        );
      }
    }

    // Teams and custom fields, from a generator of their own so the ids above stay as they were.
    const rt = rng(9090 + plan.tenant);
    const agentOf = (key: string) => agents.find((a) => a.userId === byKey[key].id)!.id;
    const teams: [string, string[]][] =
      plan.tenant === 0
        ? [
            ['Frontline', ['amara', 'jonas']],
            ['Technical', ['lena', 'jonas']],
            ['Key Accounts', ['demo', 'sofia']],
          ]
        : [
            ['Dispatch', ['demo', 'kenji']],
            ['Customer Care', ['priya', 'ravi']],
          ];
    teams.forEach(([name, keys], i) => {
      const teamId = rt.uuid();
      store.run('INSERT INTO agent_teams (id, org_id, name, created_at) VALUES (?, ?, ?, ?)', teamId, plan.id, name, base + i * MIN);
      for (const key of keys) store.run('INSERT INTO agent_team_members (team_id, agent_id, added_at) VALUES (?, ?, ?)', teamId, agentOf(key), base + i * MIN);
    });
    const areas = [
      ['Billing', '#2563eb'],
      ['Shipping', '#16a34a'],
      ['Account', '#9333ea'],
      ['Technical', '#dc2626'],
    ] as const;
    const defineField = (
      entity: string,
      name: string,
      label: string,
      type: string,
      placeholder: string,
      options: readonly (readonly [string, string])[],
      at: number,
    ) => {
      const fieldId = rt.uuid();
      store.run(
        `INSERT INTO custom_fields (id, org_id, entity_type, name, label, field_type, placeholder, is_required, options, entry_status, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?)`,
        fieldId,
        plan.id,
        entity,
        name,
        label,
        type,
        placeholder,
        JSON.stringify(options.map(([l, color]) => ({ label: l, value: l.toLowerCase(), color, is_active: true }))),
        at,
      );
      return fieldId;
    };
    const areaField = defineField('ticket', 'product_area', 'Product Area', 'select', 'Select…', areas, base);
    const orderField = defineField('ticket', 'order_reference', 'Order Reference', 'text', 'e.g. ORD-10422', [], base + 1);
    const languageField = defineField('contact', 'preferred_language', 'Preferred Language', 'text', 'e.g. English', [], base + 2);
    const setValue = (entity: string, entityId: string, fieldId: string, value: string) =>
      store.run('INSERT INTO custom_field_values (entity, entity_id, field_definition_id, value) VALUES (?, ?, ?, ?)', entity, entityId, fieldId, value);
    ticketRows.forEach((t, i) => {
      if (i % 3 !== 2) setValue('ticket', t.id, areaField, rt.pick(areas)[0].toLowerCase());
      if (i % 4 === 0) setValue('ticket', t.id, orderField, `ORD-${rt.int(10000, 99999)}`);
    });
    contacts.forEach((ct, i) => {
      if (i % 2 === 0) setValue('contact', ct.id, languageField, rt.pick(['English', 'German', 'French', 'Spanish', 'Japanese']));
    });
  }
  // A few knowledge base answers in the demo workspace: public and internal, with and without a product.
  const rk = rng(7070);
  const articles: [string, string, string[], 'public' | 'internal', string | null][] = [
    [
      'How long does shipping take?',
      'Orders leave our warehouse within two working days; delivery takes three to five more.',
      ['shipping', 'delivery'],
      'public',
      'general',
    ],
    [
      'Can I change my delivery address?',
      'Yes, until the parcel is handed to the carrier: open the order and choose Change address.',
      ['shipping'],
      'public',
      'help-desk',
    ],
    ['How do I download an invoice?', 'Invoices are under Billing in the customer portal, one PDF per order.', ['billing', 'invoice'], 'internal', null],
    [
      'Does the mobile app work offline?',
      'It shows the last synced orders offline; changes are sent when the phone is back online.',
      ['mobile'],
      'internal',
      'mobile',
    ],
  ];
  articles.forEach(([question, answer, tags, visibility, product], i) => {
    store.run(
      `INSERT INTO knowledge_entries (id, org_id, question, answer, link, tags, visibility, product, created_at, updated_at)
       VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?)`,
      rk.uuid(),
      SEED_IDS.northwind,
      question,
      answer,
      JSON.stringify(tags),
      visibility,
      product,
      base + i * MIN,
      base + i * MIN,
    );
  });
  // The demo workspace's messaging channel number.
  store.run('INSERT INTO whatsapp_routes (phone_number_id, org_id) VALUES (?, ?)', DEMO_PHONE_NUMBER_ID, SEED_IDS.northwind);
}
