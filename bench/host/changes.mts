// The other user of the host's live-events benchmark, against a running devserver.
//   session AUTH NICK             prints demo's tokens, the organization and 50 of its tickets
//                                 as one JSON line
//   drive AUTH NICK SECONDS RATE ID…  lena changes those tickets RATE times a second (status,
//                                 assignee, a new message, in turn) for SECONDS, then prints
//                                 what was done as one JSON line
import { organizationNamed, signIn, tenantToken, type Organization } from '../../devserver/src/testing/signIn';

const [mode, auth, nick, secondsText, rateText] = process.argv.slice(2);
const password = process.env.DEVSERVER_DEMO_PASSWORD;

async function call(org: Organization, token: string, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const sep = path.includes('?') ? '&' : '?';
  const res = await fetch(`${org.server_url}${path}${sep}organization_id=${org.id}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${await res.text()}`);
  return (await res.json()) as Record<string, unknown>;
}

const items = (answer: Record<string, unknown>): Record<string, unknown>[] => {
  const data = answer.data as unknown;
  if (Array.isArray(data)) return data as Record<string, unknown>[];
  const inner = (data as { items?: unknown; data?: unknown } | undefined) ?? {};
  return (Array.isArray(inner.items) ? inner.items : Array.isArray(inner.data) ? inner.data : []) as Record<string, unknown>[];
};

const LIST_FILTER = 'open';

async function drive(seconds: number, rate: number, rows: string[]): Promise<void> {
  const lena = await signIn(auth, { username: 'lena', password });
  const org = organizationNamed(lena, nick);
  const token = await tenantToken(lena, org);
  // Open states only, so the tickets stay in the list.
  const statuses = items(await call(org, token, 'GET', '/api/ticket-status?page=1&limit=100'))
    .filter((s) => Number(s.system_status) < 3)
    .map((s) => String(s.id));
  const agents = items(await call(org, token, 'GET', `/api/organizations/${org.id}/agent/assignable?page=1&limit=100`)).map((a) => String(a.id));
  if (!rows.length || !statuses.length || !agents.length) throw new Error(`nothing to change: ${rows.length} tickets, ${statuses.length} statuses, ${agents.length} agents`);
  const done = { status: 0, assign: 0, message: 0, failed: 0 };
  const started = Date.now();
  let n = 0;
  const pending: Promise<void>[] = [];
  while (Date.now() - started < seconds * 1000) {
    const id = rows[n % rows.length];
    const kind = (['status', 'assign', 'message'] as const)[n % 3];
    const path =
      kind === 'status'
        ? `/api/tickets/${id}/status/${statuses[n % statuses.length]}`
        : kind === 'assign'
          ? `/api/tickets/${id}/assign/${agents[n % agents.length]}`
          : `/api/chat/${id}/messages`;
    pending.push(
      call(org, token, kind === 'message' ? 'POST' : 'PUT', path, kind === 'message' ? { content: `Still waiting on this one (${n})` } : undefined).then(
        () => void done[kind]++,
        (error: unknown) => {
          done.failed++;
          if (done.failed <= 3) console.error(String(error));
        },
      ),
    );
    n++;
    const due = started + (n * 1000) / rate;
    await new Promise((r) => setTimeout(r, Math.max(0, due - Date.now())));
  }
  await Promise.all(pending);
  console.log(JSON.stringify({ ...done, seconds: (Date.now() - started) / 1000 }));
}

if (mode === 'session') {
  const demo = await signIn(auth, { username: 'demo', password });
  const org = organizationNamed(demo, nick);
  // Tickets for the opened-tickets part of the memory measure.
  const token = await tenantToken(demo, org);
  const opened = items(await call(org, token, 'GET', '/api/tickets?filter_type=all&page=1&limit=50')).map((t) => String(t.id));
  // The rows of the list the host shows (the organization's active tickets, first page).
  const rows = items(await call(org, token, 'GET', `/api/tickets?filter_type=${LIST_FILTER}&page=1&limit=10`)).map((t) => String(t.id));
  console.log(JSON.stringify({ access: demo.access, refresh: demo.refresh, org, tickets: opened, rows }));
} else if (mode === 'drive') {
  await drive(Number(secondsText), Number(rateText), process.argv.slice(7));
} else {
  console.error('usage: changes.mts session AUTH NICK | drive AUTH NICK SECONDS RATE ID...');
  process.exit(2);
}
