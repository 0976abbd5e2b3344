import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TenantAnswer } from '../../session';
import { deferred } from '../../session/testSupport';
import { TICKET_HUB_EVENT } from '../hub/hub';
import { DetailController, type DetailDeps } from './controller';

const ok = (data: unknown): TenantAnswer => ({ ok: true, status: 200, success: true, body: { success: true, data } }) as TenantAnswer;
const missing = (): TenantAnswer => ({ ok: false, status: 404, success: false, body: { success: false, message: 'Ticket not found' } }) as TenantAnswer;
const ticket = (id: string) => ({
  id,
  title: `Ticket ${id}`,
  ticket_number: `T-${id}`,
  ticket_status_id: 'st-open',
  ticket_status_name: 'Open',
  assigned_agent_id: 'ag-1',
});

function deps(over: Partial<DetailDeps['tickets']> = {}) {
  const get = vi.fn(async (_nick: string, id: string) => (id === 'gone' ? missing() : ok(ticket(id))));
  const d = {
    tickets: {
      get,
      open: vi.fn(async () => ok({ is_agent: false })),
      statusHistory: vi.fn(async () => ok([])),
      assign: vi.fn(),
      assignSelf: vi.fn(),
      updateStatus: vi.fn(),
      ...over,
    },
    statuses: { filter: vi.fn(async () => ok({ items: [] })) },
    settings: { get: vi.fn(async () => ok({})) },
    participants: { listTicketParticipants: vi.fn(async () => ok([])), deleteTicketParticipant: vi.fn() },
    links: { list: vi.fn(async () => ok([])) },
    notify: vi.fn(),
    forget: vi.fn(),
  } as unknown as DetailDeps;
  return { d, get };
}

const hub = (type: string, data: Record<string, unknown>) =>
  window.dispatchEvent(new CustomEvent(TICKET_HUB_EVENT, { detail: { type, data, is_own_message: false } }));

let ctl: DetailController;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  ctl?.stop();
  vi.useRealTimers();
});

describe('the detail controller', () => {
  it.each([
    { event: 'TICKET_UPDATED', data: { id: 'a' }, editing: false, reads: 1 },
    { event: 'SLA_BREACH', data: { ticket_id: 'a' }, editing: false, reads: 1 },
    { event: 'TICKET_ASSIGNED', data: { ticket_id: 'a' }, editing: false, reads: 1 },
    { event: 'TICKET_UPDATED', data: { id: 'b' }, editing: false, reads: 0 },
    { event: 'NEW_MESSAGE', data: { ticket_id: 'a' }, editing: false, reads: 0 },
    { event: 'TICKET_UPDATED', data: { id: 'a' }, editing: true, reads: 0 },
  ])('reads the ticket again $reads time(s) for $event of $data (editing: $editing)', async ({ event, data, editing, reads }) => {
    const { d, get } = deps();
    ctl = new DetailController('acme', d);
    ctl.start();
    await ctl.load('a');
    ctl.setEditBusy(editing);
    const before = get.mock.calls.length;
    hub(event, data);
    await vi.advanceTimersByTimeAsync(0);
    expect(get.mock.calls.length - before).toBe(reads);
  });

  it('drops the answer of a ticket that is no longer shown', async () => {
    let release!: (a: TenantAnswer) => void;
    const { d } = deps({
      get: vi.fn((_n: string, id: string) => (id === 'a' ? new Promise<TenantAnswer>((r) => (release = r)) : Promise.resolve(ok(ticket(id))))) as never,
    });
    ctl = new DetailController('acme', d);
    const first = ctl.load('a');
    await ctl.load('b');
    release(ok(ticket('a')));
    await first;
    expect(ctl.get().view.title).toBe('Ticket b');
  });

  it('marks a ticket that does not exist as missing, forgets its draft and opens it no further', async () => {
    const { d } = deps();
    ctl = new DetailController('acme', d);
    await ctl.load('gone');
    expect(ctl.get()).toMatchObject({ missing: true, loaded: false });
    expect(d.forget).toHaveBeenCalledWith('acme', 'gone');
    expect(d.tickets.open).not.toHaveBeenCalled();
    expect(d.participants.listTicketParticipants).not.toHaveBeenCalled();
  });

  it('shares one participants read between the detail and the conversation while it is under way', async () => {
    const { d } = deps();
    const people = [{ id: 'p1', user_id: 'u1', user_name: 'Ann', email: 'ann@example.com', type: 2, last_read_at: '' }];
    const answer = deferred<TenantAnswer>();
    vi.mocked(d.participants.listTicketParticipants)
      .mockImplementationOnce(() => answer.promise)
      .mockImplementation(async () => ok(people));
    ctl = new DetailController('acme', d);
    const opening = ctl.load('a');
    await vi.waitFor(() => expect(d.participants.listTicketParticipants).toHaveBeenCalled());
    // The conversation asks while the detail's own read is still on its way.
    const shared = ctl.sharedPeople('a');
    answer.resolve(ok(people));
    await expect(shared).resolves.toEqual(people);
    await opening;
    expect(d.participants.listTicketParticipants).toHaveBeenCalledTimes(1);
    // A later ask reads again.
    await ctl.sharedPeople('a');
    expect(d.participants.listTicketParticipants).toHaveBeenCalledTimes(2);
  });
});
