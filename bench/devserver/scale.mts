// devserver at 10,000 tickets: p50 / p95 of the list, counts, search, dashboard
// and contact requests, and the longest time the SLA watch holds the event loop.
// Prints Markdown. Run through bench/devserver.sh.
import { availableParallelism, loadavg } from 'node:os';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { newId } from '../../devserver/src/auth/crypto';
import { startDevServer } from '../../devserver/src/server';
import { slaPass, slaPassInSteps } from '../../devserver/src/tenant/sla';
import { signIn } from './session.mts';

const TICKETS = Number(process.env.BENCH_TICKETS ?? 10_000);
const REQUESTS = Number(process.env.BENCH_REQUESTS ?? 50);
const MIN = 60_000;
// A 500-row page is fifty times the rows of a list page; the board asks for it once per load.
const BOARD_BUDGET_MS = 100;
const pct = (xs: number[], p: number) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};

const loadAtStart = loadavg()[0];
const s = await startDevServer({ memory: true, authPort: 0, tenantPorts: [0, 0], log: () => {} });
try {
  const { token, org } = await signIn(s, 'northwind');
  const ctx = s.ctx;
  const me = ctx.store.get<{ id: string }>("SELECT a.id FROM agents a JOIN users u ON u.id = a.user_id WHERE a.org_id = ? AND u.username = 'demo'", org.id)!.id;
  const statuses = ctx.store.all<{ id: string; name: string; system_status: number }>(
    'SELECT id, name, system_status FROM ticket_statuses WHERE org_id = ?',
    org.id,
  );
  const agents = ctx.store.all<{ id: string; name: string }>('SELECT id, name FROM agents WHERE org_id = ? AND user_id IS NOT NULL', org.id);
  const contacts = ctx.store.all<{ id: string; name: string }>('SELECT id, display_name AS name FROM contacts WHERE org_id = ? AND type = 0', org.id);
  const policies = ctx.store.all<{ id: string }>('SELECT id FROM sla_policies WHERE org_id = ?', org.id);
  const prefix = ctx.store.get<{ p: string }>('SELECT ticket_prefix AS p FROM organizations WHERE id = ?', org.id)!.p;
  const now = ctx.clock.now();

  // Tickets over the last 90 days, each with a customer message, an agent reply on most,
  // its status history, a participant on some and the caller's read mark on half.
  const seedStart = performance.now();
  ctx.store.tx(() => {
    for (let i = 0; i < TICKETS; i++) {
      const status = statuses[i % statuses.length];
      const agent = i % 7 === 0 ? null : agents[i % agents.length];
      const contact = contacts[i % contacts.length];
      const created = now - ((i * 7919) % (90 * 24 * 60)) * MIN;
      const replied = i % 3 !== 0 ? created + ((i % 90) + 5) * MIN : null;
      const id = newId();
      ctx.store.run(
        `INSERT INTO tickets (id, org_id, ticket_number, title, description, priority, status_id, assigned_agent_id, contact_id, customer_id,
           created_by_name, sla_policy_id, first_response_at, resolved_at, created_at, updated_at, last_message_at, last_message_preview)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?)`,
        id,
        org.id,
        `${prefix}-B${i + 1}`,
        `Scale ticket ${i + 1}`,
        `Printer ${i % 40} stops after page ${i % 9}`,
        i % 4,
        status.id,
        agent?.id ?? null,
        contact.id,
        contact.name,
        policies.length ? policies[i % policies.length].id : null,
        replied,
        status.system_status >= 3 ? created + 600 * MIN : null,
        created,
        replied ?? created,
        replied ?? created,
        'Thanks, looking at it',
      );
      ctx.store.run(
        "INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_contact_id, sender_name, content, created_at) VALUES (?, ?, ?, 'contact', ?, ?, ?, ?)",
        newId(),
        org.id,
        id,
        contact.id,
        contact.name,
        'It stopped again',
        created,
      );
      if (replied && agent)
        ctx.store.run(
          "INSERT INTO messages (id, org_id, ticket_id, sender_type, sender_agent_id, sender_name, content, created_at) VALUES (?, ?, ?, 'agent', ?, ?, ?, ?)",
          newId(),
          org.id,
          id,
          agent.id,
          agent.name,
          'Thanks, looking at it',
          replied,
        );
      ctx.store.run(
        'INSERT INTO status_history (id, ticket_id, status_id, status_name, changed_at, changed_by_name) VALUES (?, ?, ?, ?, ?, ?)',
        newId(),
        id,
        status.id,
        status.name,
        created,
        'System',
      );
      if (i % 5 === 0) ctx.store.run('INSERT OR IGNORE INTO ticket_participants (ticket_id, agent_id, added_at) VALUES (?, ?, ?)', id, me, created);
      if (i % 2 === 0) ctx.store.run('INSERT OR REPLACE INTO ticket_reads (ticket_id, agent_id, last_read_at) VALUES (?, ?, ?)', id, me, created + MIN);
    }
  });
  const seedMs = performance.now() - seedStart;
  // What is already due before the measured passes, as at start-up.
  slaPass(ctx, true);

  const h = { Authorization: `Bearer ${token}` };
  const base = `${org.server_url}/api`;
  const q = `organization_id=${org.id}`;
  const contact = contacts[0].id;
  // [name, url, p95 budget in ms]; the board loads page 1 at 500 rows.
  const cases: [string, string, number?][] = [
    ['my tickets, first page', `${base}/tickets?${q}&filter_type=my_tickets&limit=10`],
    ['board load: all tickets, 500 rows', `${base}/tickets?${q}&filter_type=all&limit=500&sort_by=last_message_at&sort_order=desc`, BOARD_BUDGET_MS],
    ['board load: my tickets, 500 rows', `${base}/tickets?${q}&filter_type=my_tickets&limit=500&sort_by=last_message_at&sort_order=desc`, BOARD_BUDGET_MS],
    ['all tickets, first page', `${base}/tickets?${q}&filter_type=all&limit=10`],
    ['all tickets, page 100', `${base}/tickets?${q}&filter_type=all&limit=10&page=100`],
    ['unread', `${base}/tickets/unread?${q}&limit=10`],
    ['open, SLA breached', `${base}/tickets?${q}&filter_type=open&sla_breached=any&limit=10`],
    ['counts', `${base}/tickets/counts?${q}`],
    ['search', `${base}/tickets/search?${q}&q=printer%2012&limit=10`],
    ['dashboard', `${base}/dashboard?${q}`],
    ['contact overview', `${base}/contacts/overview/${contact}?${q}`],
  ];
  const rows: string[] = [];
  for (const [name, url, budget = 25] of cases) {
    const res = await fetch(url, { headers: h });
    if (!res.ok) throw new Error(`${name}: ${res.status} ${await res.text()}`);
    await res.arrayBuffer();
    const times: number[] = [];
    for (let i = 0; i < REQUESTS; i++) {
      const t0 = performance.now();
      const r = await fetch(url, { headers: h });
      await r.arrayBuffer();
      times.push(performance.now() - t0);
    }
    const p95 = pct(times, 95);
    rows.push(`| ${name} | ${pct(times, 50).toFixed(1)} ms | ${p95.toFixed(1)} ms | ≤ ${budget} ms | ${p95 <= budget ? 'pass' : 'FAIL'} |`);
  }

  // The watch's passes, as the timer runs them; the longest stretch the loop was held.
  const delay = monitorEventLoopDelay({ resolution: 1 });
  delay.enable();
  const passes: number[] = [];
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    await slaPassInSteps(ctx);
    passes.push(performance.now() - t0);
    await new Promise((r) => setTimeout(r, 20));
  }
  delay.disable();
  const held = delay.max / 1e6;

  console.log(`### devserver at ${TICKETS.toLocaleString('en')} tickets

One organization with the demo data plus ${TICKETS.toLocaleString('en')} tickets (messages, status history, read marks), seeded in ${(seedMs / 1000).toFixed(1)} s; ${REQUESTS} requests each, one at a time. Load average ${loadAtStart.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end, on ${availableParallelism()} cores (a shared machine: figures grow with it).

| Request | p50 | p95 | Budget (p95) | Result |
|---|---|---|---|---|
${rows.join('\n')}

| SLA watch | Value | Budget | Result |
|---|---|---|---|
| one pass, start to end (median of 5) | ${pct(passes, 50).toFixed(0)} ms | — | — |
| longest event-loop stall during the passes | ${held.toFixed(0)} ms | ≤ 20 ms | ${held <= 20 ? 'pass' : 'FAIL'} |
`);
} finally {
  await s.close();
}
