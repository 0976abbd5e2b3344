// Requests caused by 100 hub events within one second, written as JSON to BENCH_OUT. (The
// rendering is measured in a real browser by browser.ts.)
import { writeFileSync } from 'node:fs';
import { expect, it, vi } from 'vitest';
import { fakeTenant, seedSession, NICK } from '../../ui/tickets/testing/fakeTenant';
import { TICKET_HUB_EVENT } from '../../ui/tickets/hub/hub';
import { TicketListController } from '../../ui/tickets/list/controller';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const row = (i: number) => ({
  id: `t${i}`,
  ticket_number: `T-${1000 + i}`,
  title: `Printer on floor ${i} keeps jamming`,
  ticket_status_name: i % 2 ? 'Open' : 'Pending',
  assigned_agent_id: i % 3 ? 'a1' : null,
  assigned_agent_name: i % 3 ? 'Ann Agent' : null,
  contact_name: 'Cora Contact',
  customer_name: 'Acme Ltd',
  code: 'ACM',
  priority: i % 4,
  unread_count: i % 2,
  last_message_preview: 'Any news on this one?',
  last_message_at: new Date(Date.UTC(2024, 0, 1, 10, i)).toISOString(),
  sla_policy_name: 'Gold',
  sla_resolution_status: 'running',
  sla_resolution_elapsed_minutes: 30,
  sla_resolution_target_minutes: 240,
  custom_field_values: [{ field_definition_id: 'f1', field_label: 'Area', value: 'hw', display_value: 'Hardware', display_color: '#22aa44' }],
});
const rows = Array.from({ length: 10 }, (_, i) => row(i + 1));

const TYPES = ['NEW_MESSAGE', 'NEW_TICKET', 'TICKET_STATUS', 'UNREAD_COUNT'];

async function burst(): Promise<{ counts: number; silent: number }> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  seedSession();
  const net = fakeTenant((req) => {
    if (req.path === '/api/tickets/counts') return { body: { success: true, data: { my_tickets: 10 } } };
    if (req.path === '/api/tickets') return { body: { success: true, data: { items: rows, pagination: { page: 1, total: 10, totalPages: 1 } } } };
    return undefined;
  });
  let search = 'filter=MyTickets';
  const ctl = new TicketListController(NICK, { read: () => search, write: (s) => (search = s) });
  ctl.start();
  await vi.advanceTimersByTimeAsync(0);
  const before = net.calls().length;
  for (let i = 0; i < 100; i += 1) {
    const type = TYPES[i % TYPES.length];
    window.dispatchEvent(
      new CustomEvent(TICKET_HUB_EVENT, {
        detail: { type, data: { id: `t${(i % 10) + 1}`, ticket_id: `t${(i % 10) + 1}`, preview: `m${i}` }, is_own_message: false },
      }),
    );
    await vi.advanceTimersByTimeAsync(10);
  }
  await vi.advanceTimersByTimeAsync(2000);
  const after = net.calls().slice(before);
  ctl.stop();
  vi.useRealTimers();
  return { counts: after.filter((r) => r.path === '/api/tickets/counts').length, silent: after.filter((r) => r.path === '/api/tickets').length };
}

it('measures', async () => {
  const bursts = [];
  for (let i = 0; i < RUNS; i += 1) bursts.push(await burst());
  const out = {
    runs: RUNS,
    counts: { median: median(bursts.map((b) => b.counts)), max: Math.max(...bursts.map((b) => b.counts)) },
    silent: { median: median(bursts.map((b) => b.silent)), max: Math.max(...bursts.map((b) => b.silent)) },
  };
  if (process.env.BENCH_OUT) writeFileSync(process.env.BENCH_OUT, JSON.stringify(out));
  expect(out.counts.max).toBeGreaterThan(0);
});
