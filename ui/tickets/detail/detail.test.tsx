import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider, useParams } from 'react-router';
import { showToast } from '../ui';
import { deferred } from '../../session/testSupport';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler, type FakeReply, type FakeRequest } from '../testing/fakeTenant';
import { connectHub, disconnectHub } from '../hub/hub';
import { TicketDetail } from './TicketDetail';
import { draftKey } from '../chat/drafts';
import { startShortcuts } from '../../shell/actions/shortcuts';

vi.mock('../ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('../ui')>()), showToast: vi.fn() }));
// The conversation has its own tests; here it only shows what it was given.
vi.mock('../chat/ChatComponent', () => ({
  ChatComponent: (p: { ticketId: string; refreshTrigger: number; compose?: { mode: string } }) => (
    <div data-testid="chat" data-ticket={p.ticketId} data-refresh={p.refreshTrigger} data-compose={p.compose?.mode ?? ''} />
  ),
}));

const OPEN = { id: 'st-open', name: 'Open', system_status: 0 };
const WORK = { id: 'st-work', name: 'In Progress', system_status: 1 };
const DONE = { id: 'st-done', name: 'Resolved', system_status: 3 };
const OPTIONS = [OPEN, WORK, DONE];

function ticket(id: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    ticket_number: `T-${id}`,
    title: `Ticket ${id}`,
    description: 'Short',
    priority: 1,
    ticket_status_id: OPEN.id,
    ticket_status_name: 'Open',
    assigned_agent_id: 'ag-1',
    assigned_agent_name: 'Ann Agent',
    created_at: '2024-05-01T10:00:00Z',
    custom_field_values: [],
    ...extra,
  };
}

const history = (...ids: string[]) =>
  ids.map((id, i) => ({
    ticket_status_id: id,
    status_name: OPTIONS.find((o) => o.id === id)!.name,
    changed_at: `2024-05-0${i + 1}T10:00:00Z`,
    changed_by_name: 'Ann',
  }));

interface World {
  tickets: Record<string, Record<string, unknown>>;
  history: Record<string, unknown[]>;
  links?: unknown[];
  isAgent?: boolean;
  settings?: Record<string, unknown>;
}

const ok = (data: unknown): FakeReply => ({ body: { success: true, data } });

function serve(w: World, extra: FakeHandler = () => undefined) {
  // An unanswered request resolves to undefined, which the fake answers 404.
  return fakeTenant(async (req): Promise<FakeReply> => (await answer(w, extra, req)) as FakeReply);
}

async function answer(w: World, extra: FakeHandler, req: FakeRequest): Promise<FakeReply | undefined> {
  {
    const own = await extra(req);
    if (own) return own;
    const p = req.path;
    let m: RegExpMatchArray | null;
    if (p === '/api/ticket-status/filter') return ok({ items: OPTIONS });
    if (p === '/api/ticket-settings') return ok(w.settings ?? { show_open_confirmation: true, assign_status_id: null });
    if ((m = p.match(/^\/api\/tickets\/([^/]+)$/)) && req.method === 'GET') return ok(w.tickets[m[1]]);
    if ((m = p.match(/^\/api\/tickets\/([^/]+)\/status-history$/))) return ok(w.history[m[1]] ?? []);
    if (p.match(/^\/api\/tickets\/[^/]+\/open$/)) return ok({ is_agent: w.isAgent ?? true });
    if (p.endsWith('/participants')) return ok([]);
    if (p.endsWith('/links')) return ok(w.links ?? []);
    if ((m = p.match(/^\/api\/tickets\/([^/]+)\/status\/([^/]+)$/))) {
      const opt = OPTIONS.find((o) => o.id === m![2])!;
      w.tickets[m[1]] = { ...w.tickets[m[1]], ticket_status_id: opt.id, ticket_status_name: opt.name };
      w.history[m[1]] = [...(w.history[m[1]] ?? []), ...history(opt.id)];
      return ok(w.tickets[m[1]]);
    }
    return undefined;
  }
}

function renderDetail(id: string) {
  const router = createMemoryRouter([{ path: '/:organization_nickname/tickets/:id', Component: () => <TicketDetail ticketId={id} /> }], {
    initialEntries: [`/${NICK}/tickets/${id}`],
  });
  const view = render(<RouterProvider router={router} />);
  return { router, view };
}

beforeEach(() => {
  seedSession();
  vi.mocked(showToast).mockClear();
});
afterEach(() => vi.unstubAllGlobals());

async function openStatusList(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole('button', { name: /^Status: / }));
  return screen.getByRole('listbox', { name: 'Statuses' });
}

describe('the status control', () => {
  it('changes the status, shows it and raises the conversation refresh', async () => {
    const w: World = { tickets: { a: ticket('a') }, history: { a: history(OPEN.id) } };
    const fake = serve(w);
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    const before = Number(screen.getByTestId('chat').dataset.refresh);
    const list = await openStatusList(user);
    await user.click(within(list).getByRole('button', { name: /In Progress/ }));
    await screen.findByRole('button', { name: 'Status: In Progress' });
    expect(fake.calls().some((r) => r.method === 'PUT' && r.path === `/api/tickets/a/status/${WORK.id}`)).toBe(true);
    expect(Number(screen.getByTestId('chat').dataset.refresh)).toBeGreaterThan(before);
    await waitFor(() => expect(screen.getByRole('list', { name: 'Status history' }).children).toHaveLength(2));
  });

  it('refuses to move a progressed ticket back to Open, with the warning and no request', async () => {
    const w: World = {
      tickets: { a: ticket('a', { ticket_status_id: WORK.id, ticket_status_name: 'In Progress' }) },
      history: { a: history(OPEN.id, WORK.id) },
    };
    const fake = serve(w);
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('list', { name: 'Status history' });
    const list = await openStatusList(user);
    const open = within(list).getByRole('option', { name: /Open/ });
    expect(open.getAttribute('aria-disabled')).toBe('true');
    expect(open.textContent).toContain('locked');
    await user.click(within(open).getByRole('button'));
    expect(showToast).toHaveBeenCalledWith('This ticket cannot be moved back to Open once it has progressed.', 'warning');
    expect(screen.queryByRole('listbox', { name: 'Statuses' })).toBeNull();
    expect(fake.calls().some((r) => r.path.includes('/status/'))).toBe(false);
  });

  it('lets a ticket that never left Open choose Open and the others', async () => {
    serve({ tickets: { a: ticket('a') }, history: { a: history(OPEN.id) } });
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('list', { name: 'Status history' });
    const list = await openStatusList(user);
    expect(within(list).getByRole('option', { name: /Open/ }).getAttribute('aria-disabled')).toBeNull();
  });

  it('is locked by an open project issue and usable again once the issue is done, while passing stays disabled', async () => {
    const issue = (status: string) => [{ id: 'l1', remote_app: 'omberly-projects', remote_type: 'issue', remote_ref: 'DESK-7', remote_status: status }];
    serve({ tickets: { a: ticket('a') }, history: {}, links: issue('in_progress') });
    const user = userEvent.setup();
    const { view } = renderDetail('a');
    const locked = await screen.findByRole('button', { name: /^Status: Open/ });
    await waitFor(() => expect(locked.textContent).toContain('· DESK-7'));
    expect(locked.getAttribute('title')).toBe('Locked — OmberlyProjects bug DESK-7 is still open');
    await user.click(locked);
    expect(showToast).toHaveBeenCalledWith(
      'Ticket is locked while OmberlyProjects bug DESK-7 is still open — the ticket will move automatically when the bug is Done.',
      'warning',
    );
    expect(screen.queryByRole('listbox')).toBeNull();
    view.unmount();

    serve({ tickets: { a: ticket('a') }, history: {}, links: issue('Done') });
    vi.stubGlobal('innerWidth', 1600);
    renderDetail('a');
    await screen.findByRole('button', { name: /DESK-7/ });
    await openStatusList(user);
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    expect(await screen.findByRole('menuitem', { name: 'Already in a project' })).toBeTruthy();
    expect(screen.queryByRole('menuitem', { name: 'Pass to project' })).toBeNull();
  });
});

describe('the edit dialog', () => {
  it('keeps the open status disabled once the ticket has progressed', async () => {
    serve(
      { tickets: { a: ticket('a', { ticket_status_id: WORK.id, ticket_status_name: 'In Progress' }) }, history: { a: history(OPEN.id, WORK.id) } },
      (req) =>
        req.path.startsWith('/api/custom-field') || req.path.startsWith('/api/contacts') || req.path.endsWith('/agent/assignable') ? ok([]) : undefined,
    );
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('list', { name: 'Status history' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit ticket' });
    const status = within(dialog).getByLabelText('Status') as HTMLSelectElement;
    expect((within(status).getByRole('option', { name: 'Open' }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(status).getByRole('option', { name: 'Resolved' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('draws a field whose type has capitals by its type, with "Select…" as the empty choice', async () => {
    const defs = [{ id: 'f1', label: 'Area', field_type: 'Select', placeholder: 'Pick an area', options: [{ value: 'ui', label: 'UI' }] }];
    serve({ tickets: { a: ticket('a') }, history: {} }, (req) => {
      if (req.path === '/api/custom-fields/active') return ok(defs);
      if (req.path === '/api/custom-field-values/ticket/a') return ok([]);
      if (req.path.startsWith('/api/contacts') || req.path.endsWith('/agent/assignable')) return ok([]);
      return undefined;
    });
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit ticket' });
    const area = await within(dialog).findByRole('combobox', { name: 'Area' });
    expect(
      within(area)
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Select…', 'UI']);
  });

  it('sends only the changed members and replaces the custom field values, naming a missing required one first', async () => {
    const defs = [
      {
        id: 'f1',
        field_label: 'Area',
        field_type: 'select',
        is_required: true,
        options: [
          { value: 'ui', label: 'UI' },
          { value: 'old', label: 'Old', is_active: false },
        ],
      },
      { id: 'f2', label: 'Notes', field_type: 'multi_line' },
    ];
    const fake = serve({ tickets: { a: ticket('a') }, history: { a: history(OPEN.id) } }, (req) => {
      if (req.path === '/api/custom-fields/active') return ok(defs);
      if (req.path === '/api/custom-field-values/ticket/a' && req.method === 'GET') return ok([{ field_id: 'f2', value: 'kept' }]);
      if (req.path === '/api/custom-field-values/ticket/a') return ok([]);
      if (req.path === '/api/tickets/a' && req.method === 'PUT') return ok(ticket('a'));
      if (req.path.startsWith('/api/contacts') || req.path.endsWith('/agent/assignable')) return ok([]);
      return undefined;
    });
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit ticket' });
    const d = within(dialog);
    const area = await d.findByRole('combobox', { name: 'Area' });
    expect(within(area).queryByRole('option', { name: 'Old' })).toBeNull();
    expect((d.getByLabelText('Notes') as HTMLTextAreaElement).value).toBe('kept');
    await user.click(d.getByRole('button', { name: 'Save' }));
    expect(d.getByRole('alert').textContent).toContain('Area is required.');
    await user.selectOptions(area, 'ui');
    await user.selectOptions(d.getByLabelText('Status'), WORK.id);
    await user.click(d.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Edit ticket' })).toBeNull());
    const put = fake.calls().find((r) => r.method === 'PUT' && r.path === '/api/tickets/a')!;
    expect(put.body).toEqual({ title: 'Ticket a', description: 'Short', priority: 1, status_id: WORK.id });
    expect(fake.calls().find((r) => r.method === 'PUT' && r.path === '/api/custom-field-values/ticket/a')!.body).toEqual([
      { field_definition_id: 'f1', value: 'ui' },
      { field_definition_id: 'f2', value: 'kept' },
    ]);
  });
});

describe('loading', () => {
  it('never shows a late answer of the previous ticket on the new one', async () => {
    const slow = deferred<FakeReply>();
    serve({ tickets: { b: ticket('b') }, history: { a: history(OPEN.id, WORK.id), b: history(OPEN.id) } }, (req) =>
      req.path === '/api/tickets/a' ? slow.promise : undefined,
    );
    const router = createMemoryRouter(
      [
        {
          path: '/:organization_nickname/t/:id',
          Component: function Page() {
            return <TicketDetail ticketId={useParams().id!} />;
          },
        },
      ],
      { initialEntries: [`/${NICK}/t/a`] },
    );
    render(<RouterProvider router={router} />);
    await act(() => router.navigate(`/${NICK}/t/b`));
    await screen.findByRole('heading', { name: 'Ticket b' });
    await act(async () => slow.resolve(ok(ticket('a'))));
    await waitFor(() => expect(screen.getByRole('list', { name: 'Status history' }).children).toHaveLength(1));
    expect(screen.queryByText('Ticket a')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Ticket b' })).toBeTruthy();
    expect(screen.getByTestId('chat').dataset.ticket).toBe('b');
  });

  it.each([
    [{ isAgent: true }, true],
    [{ isAgent: true, settings: { show_open_confirmation: false } }, false],
    [{ isAgent: false }, false],
  ])('offers an unassigned ticket to %j: %s', async (extra, shown) => {
    serve({ tickets: { a: ticket('a', { assigned_agent_id: null, assigned_agent_name: null }) }, history: {}, ...extra });
    renderDetail('a');
    if (shown) expect(await screen.findByRole('dialog', { name: 'Assign this ticket to yourself?' })).toBeTruthy();
    else {
      await waitFor(() => expect(screen.getByText('Unassigned')).toBeTruthy());
      await act(async () => {});
      expect(screen.queryByRole('dialog')).toBeNull();
    }
  });

  it('accepting the prompt assigns the ticket and then moves it to the set status', async () => {
    const w: World = {
      tickets: { a: ticket('a', { assigned_agent_id: null, assigned_agent_name: null }) },
      history: {},
      settings: { show_open_confirmation: true, assign_status_id: WORK.id },
    };
    const fake = serve(w, (req) => {
      if (req.path === '/api/tickets/a/assign-self') {
        w.tickets.a = { ...w.tickets.a, assigned_agent_id: 'ag-me', assigned_agent_name: 'Me' };
        return ok(w.tickets.a);
      }
      return undefined;
    });
    const user = userEvent.setup();
    renderDetail('a');
    const prompt = await screen.findByRole('dialog', { name: 'Assign this ticket to yourself?' });
    await user.click(within(prompt).getByRole('button', { name: 'Accept' }));
    await screen.findByRole('button', { name: 'Status: In Progress' });
    const paths = fake
      .calls()
      .filter((r) => r.method !== 'GET')
      .map((r) => r.path);
    expect(paths.indexOf('/api/tickets/a/assign-self')).toBeLessThan(paths.indexOf(`/api/tickets/a/status/${WORK.id}`));
    expect(screen.getByText('Me')).toBeTruthy();
  });

  it('shows a ticket that does not exist as not found, with no conversation', async () => {
    const fake = serve({ tickets: {}, history: {} }, (req) =>
      req.path === '/api/tickets/gone' ? { status: 404, body: { success: false, message: 'Ticket not found' } } : undefined,
    );
    localStorage.setItem(draftKey(NICK, 'gone'), JSON.stringify({ text: 'never sent', mode: 'reply', quote: null }));
    localStorage.setItem(draftKey(NICK, 'kept'), JSON.stringify({ text: 'other ticket', mode: 'reply', quote: null }));
    renderDetail('gone');
    expect(await screen.findByRole('heading', { name: 'Ticket not found' })).toBeTruthy();
    expect(localStorage.getItem(draftKey(NICK, 'gone'))).toBeNull();
    expect(localStorage.getItem(draftKey(NICK, 'kept'))).not.toBeNull();
    expect(screen.queryByTestId('chat')).toBeNull();
    expect(fake.calls().some((r) => r.path.includes('/participants') || r.path.endsWith('/open'))).toBe(false);
  });

  it('reads the ticket again when the live hub reconnects and when the window is shown again', async () => {
    const made: { readyState: number; onopen?: () => void; onclose?: (e: { code: number; reason: string }) => void }[] = [];
    vi.stubGlobal(
      'WebSocket',
      class {
        readyState = 0;
        onopen?: () => void;
        onclose?: (e: { code: number; reason: string }) => void;
        constructor() {
          made.push(this);
        }
        close() {}
      },
    );
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const fake = serve({ tickets: { a: ticket('a') }, history: {} });
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    const reads = () => fake.calls().filter((r) => r.method === 'GET' && r.path === '/api/tickets/a').length;
    const accept = () =>
      act(() => {
        made[made.length - 1].readyState = 1;
        made[made.length - 1].onopen?.();
      });
    try {
      connectHub(NICK);
      accept();
      await act(async () => {});
      const before = reads();
      act(() => made[made.length - 1].onclose?.({ code: 1006, reason: '' }));
      await waitFor(() => expect(made).toHaveLength(2), { timeout: 3000 });
      accept();
      await waitFor(() => expect(reads()).toBe(before + 1));

      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      act(() => void document.dispatchEvent(new Event('visibilitychange')));
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
      act(() => void document.dispatchEvent(new Event('visibilitychange')));
      await waitFor(() => expect(reads()).toBe(before + 2));
    } finally {
      disconnectHub();
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
    }
  });

  it('shortens a 121-character description to 120 and "Show more"', async () => {
    const long = `${'x'.repeat(119)} y`;
    serve({ tickets: { a: ticket('a', { description: long }) }, history: {} });
    const user = userEvent.setup();
    renderDetail('a');
    await user.click(await screen.findByRole('button', { name: 'Show more' }));
    expect(screen.getByText(long)).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Show less' }));
    expect(screen.getByText(`${'x'.repeat(119)}…`)).toBeTruthy();
  });
});

describe('forward and participants', () => {
  it('lists the assignee disabled and keeps the confirm button disabled until another agent is chosen', async () => {
    const w: World = { tickets: { a: ticket('a') }, history: {} };
    const fake = serve(w, (req) => {
      if (req.path === `/api/organizations/${ORG_ID}/agent/assignable`)
        return ok({
          items: [
            { id: 'ag-1', user_id: 'u1', name: 'Ann Agent', email: 'a@x' },
            { id: 'ag-2', user_id: 'u2', name: 'Bob', email: 'b@x' },
          ],
        });
      if (req.path !== '/api/tickets/a/assign/ag-2') return undefined;
      w.tickets.a = ticket('a', { assigned_agent_id: 'ag-2', assigned_agent_name: 'Bob' });
      return ok(w.tickets.a);
    });
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Forward' }));
    const dialog = await screen.findByRole('dialog', { name: 'Forward Task' });
    const ann = await within(dialog).findByRole('button', { name: /Ann Agent/ });
    expect((ann as HTMLButtonElement).disabled).toBe(true);
    expect(ann.getAttribute('title')).toBe('This ticket is already assigned to this agent');
    const confirm = within(dialog).getByRole('button', { name: 'Confirm Forward' });
    expect((confirm as HTMLButtonElement).disabled).toBe(true);
    await user.click(within(dialog).getByRole('button', { name: /Bob/ }));
    await user.click(confirm);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Forward Task' })).toBeNull());
    expect(fake.calls().some((r) => r.method === 'PUT' && r.path === '/api/tickets/a/assign/ag-2')).toBe(true);
    expect(screen.getAllByText('Bob').length).toBeGreaterThan(0);
  });

  it('adds the highlighted person with Enter when nothing is selected', async () => {
    const fake = serve({ tickets: { a: ticket('a') }, history: {} }, (req) => {
      if (req.path === `/api/organizations/${ORG_ID}/participants/agents`)
        return ok([
          { user_id: 'u7', user_name: 'Cleo', email: 'c@x' },
          { user_id: 'u8', name: 'Dan', email: 'd@x' },
        ]);
      if (req.method === 'POST' && req.path.endsWith('/participants')) return ok({});
      return undefined;
    });
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Add participant' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add Participant' });
    await within(dialog).findByText('Dan');
    const box = within(dialog).getByLabelText('Search by name or email...');
    expect(document.activeElement).toBe(box);
    await user.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Add Participant' })).toBeNull());
    const posts = fake.calls().filter((r) => r.method === 'POST' && r.path.endsWith('/participants'));
    expect(posts.map((r) => r.body)).toEqual([{ type: 2, user_id: 'u8' }]);
  });
});

describe('the add participant dialog', () => {
  async function openAdd(extra: FakeHandler) {
    const fake = serve({ tickets: { a: ticket('a') }, history: {} }, extra);
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Ticket a' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Add participant' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add Participant' });
    return { fake, user, dialog };
  }
  const searches = (fake: ReturnType<typeof serve>, path: string) =>
    fake
      .calls()
      .filter((r) => r.path === path)
      .map((r) => r.url.searchParams.get('search') ?? '');

  it.each([
    ['just after opening', 'Agent', `/api/organizations/${ORG_ID}/participants/agents`],
    ['just after switching kind', 'Requester', '/api/participants/requesters'],
  ])('searches for the first character typed %s', async (_, kind, path) => {
    const { fake, user, dialog } = await openAdd(() => undefined);
    await user.click(within(dialog).getByRole('button', { name: kind }));
    await user.type(within(dialog).getByLabelText('Search by name or email...'), 'c');
    await waitFor(() => expect(searches(fake, path)).toContain('c'), { timeout: 2000 });
  });

  it.each([403, 404])('keeps the dialog open with the server message when the addition is refused (%i)', async (status) => {
    const { user, dialog } = await openAdd((req) => {
      if (req.path === `/api/organizations/${ORG_ID}/participants/agents`) return ok([{ user_id: 'u7', user_name: 'Cleo', email: 'c@x' }]);
      if (req.method === 'POST' && req.path.endsWith('/participants')) return { status, body: { success: false, message: 'Cleo cannot join this ticket' } };
      return undefined;
    });
    await user.click(await within(dialog).findByText('Cleo'));
    await user.click(within(dialog).getByRole('button', { name: 'Add Participant' }));
    expect(await within(dialog).findByText('Cleo cannot join this ticket')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Add Participant' })).toBeTruthy();
  });
});

describe('linked work and passing to a project', () => {
  it('shows the last known state and the note when live details are not granted', async () => {
    serve(
      {
        tickets: { a: ticket('a') },
        history: {},
        links: [{ id: 'l1', remote_app: 'omberly-projects', remote_type: 'issue', remote_ref: 'DESK-7', remote_status: 'in_review' }],
      },
      (req) => (req.path.endsWith('/links/l1/remote') ? ok({ live: false, reason: 'not_granted' }) : undefined),
    );
    vi.stubGlobal('innerWidth', 1600);
    const user = userEvent.setup();
    renderDetail('a');
    await user.click(await screen.findByRole('button', { name: /DESK-7/ }));
    const dialog = await screen.findByRole('dialog', { name: 'issue in OmberlyProjects' });
    expect((await within(dialog).findByRole('note')).textContent).toContain(
      'This workspace has not granted Tavrix access to read that app. Showing the last known state.',
    );
    expect(within(dialog).getByText('in review')).toBeTruthy();
    expect(within(dialog).getByText('(last known)')).toBeTruthy();
  });

  it.each([
    ['x', 'Give the bug a title of at least 2 characters.'],
    ['y'.repeat(600), 'Titles are limited to 500 characters.'],
  ])('keeps "Pass to project" disabled for the title %#', async (title, message) => {
    serve({ tickets: { a: ticket('a', { title }) }, history: {} }, (req) =>
      req.path.endsWith('/projects') ? ok([{ id: 'p1', key: 'DESK', name: 'Desktop' }]) : undefined,
    );
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading');
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Pass to project' }));
    const dialog = await screen.findByRole('dialog', { name: 'Pass to project' });
    await waitFor(() => expect((within(dialog).getByRole('combobox') as HTMLSelectElement).value).toBe('p1'));
    expect(within(dialog).getByText(message)).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Pass to project' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('records without a title or a code', () => {
  it('heads an untitled ticket "Untitled" and names a contact without a code by its name alone', async () => {
    const people = [
      { id: 'c1', display_name: 'Ravi Menon', code: '' },
      { id: 'c2', display_name: 'Acme', code: 'AC-1' },
    ];
    serve({ tickets: { a: ticket('a', { title: '' }) }, history: { a: history(OPEN.id) } }, (req) =>
      req.path.startsWith('/api/contacts')
        ? ok(people)
        : req.path.startsWith('/api/custom-field') || req.path.endsWith('/agent/assignable')
          ? ok([])
          : undefined,
    );
    const user = userEvent.setup();
    renderDetail('a');
    await screen.findByRole('heading', { name: 'Untitled' });
    await user.click(screen.getByRole('button', { name: 'Ticket actions' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit ticket' });
    const names = await waitFor(() => {
      const all = within(dialog)
        .getAllByRole('option')
        .map((o) => o.textContent);
      expect(all).toContain('AC-1 - Acme');
      return all;
    });
    expect(names).toContain('Ravi Menon');
    expect(names.some((n) => n?.startsWith(' - '))).toBe(false);
  });
});

describe('keys on the ticket', () => {
  const CLOSED = { id: 'st-closed', name: 'Done', system_status: 4 };
  it('r and n ask the composer for a reply or a note; e moves the ticket to its Closed status', async () => {
    const stop = startShortcuts();
    const user = userEvent.setup();
    const w: World = { tickets: { k1: ticket('k1') }, history: { k1: history(OPEN.id) } };
    const tenant = serve(w, (req) => {
      if (req.path === '/api/ticket-status/filter') return ok({ items: [...OPTIONS, CLOSED] });
      if (req.path === '/api/tickets/k1/status/st-closed') return ok({ ticket_status_id: CLOSED.id, ticket_status_name: CLOSED.name });
      return undefined;
    });
    try {
      renderDetail('k1');
      const chat = await screen.findByTestId('chat');
      await screen.findByRole('button', { name: /^Status: / });
      expect(chat.dataset.compose).toBe('');
      await user.keyboard('n');
      expect(screen.getByTestId('chat').dataset.compose).toBe('note');
      await user.keyboard('r');
      expect(screen.getByTestId('chat').dataset.compose).toBe('reply');
      await user.keyboard('e');
      await waitFor(() => expect(screen.getByRole('button', { name: /^Status: / }).getAttribute('aria-label')).toBe('Status: Done'));
      expect(
        tenant
          .calls()
          .filter((r) => r.method === 'PUT')
          .map((r) => r.path),
      ).toEqual(['/api/tickets/k1/status/st-closed']);
    } finally {
      stop();
    }
  });
});
