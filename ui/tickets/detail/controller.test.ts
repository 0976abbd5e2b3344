import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReadAnswer } from '../../session';
import { deferred } from '../../session/testSupport';
import { TICKET_HUB_EVENT } from '../hub/hub';
import { readTicketSettings } from '../settings/ticketSettings';
import { statusOptionsOf } from '../statuses/status';
import { DetailController, type DetailDeps } from './controller';
import { openedOf, statusChangeOf, viewOf, type Participant } from './model';

type Answer = ReadAnswer<unknown>;
// The services' answers come read; the fakes read their data with the services' own readers.
const ok = <T = unknown>(data: unknown, read: (data: unknown) => T = (d) => d as T): ReadAnswer<T> => ({
  ok: true,
  status: 200,
  success: true,
  body: { success: true, data },
  value: read(data),
});
const missing = (id: string): Answer => ({
  ok: false,
  status: 404,
  success: false,
  body: { success: false, message: 'Ticket not found' },
  value: viewOf(undefined, id),
});
const ticket = (id: string) => ({
  id,
  title: `Ticket ${id}`,
  ticket_number: `T-${id}`,
  ticket_status_id: 'st-open',
  ticket_status_name: 'Open',
  assigned_agent_id: 'ag-1',
});
const okTicket = (id: string) => ok(ticket(id), (d) => viewOf(d, id));

function deps(over: Partial<DetailDeps['tickets']> = {}) {
  const get = vi.fn(async (_nick: string, id: string) => (id === 'gone' ? missing(id) : okTicket(id)));
  const d = {
    tickets: {
      get,
      open: vi.fn(async () => ok({ is_agent: false }, openedOf)),
      statusHistory: vi.fn(async () => ok([])),
      assign: vi.fn(),
      assignSelf: vi.fn(),
      updateStatus: vi.fn(),
      ...over,
    },
    statuses: { filter: vi.fn(async () => ok({ items: [] }, statusOptionsOf)) },
    settings: { get: vi.fn(async () => ok({}, readTicketSettings)) },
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
    let release!: (a: Answer) => void;
    const { d } = deps({
      get: vi.fn((_n: string, id: string) => (id === 'a' ? new Promise<Answer>((r) => (release = r)) : Promise.resolve(okTicket(id)))) as never,
    });
    ctl = new DetailController('acme', d);
    const first = ctl.load('a');
    await ctl.load('b');
    release(okTicket('a'));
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
    const answer = deferred<ReadAnswer<Participant[]>>();
    vi.mocked(d.participants.listTicketParticipants)
      .mockImplementationOnce(() => answer.promise)
      .mockImplementation(async () => ok<Participant[]>(people));
    ctl = new DetailController('acme', d);
    const opening = ctl.load('a');
    await vi.waitFor(() => expect(d.participants.listTicketParticipants).toHaveBeenCalled());
    // The conversation asks while the detail's own read is still on its way.
    const shared = ctl.sharedPeople('a');
    answer.resolve(ok<Participant[]>(people));
    await expect(shared).resolves.toEqual(people);
    await opening;
    expect(d.participants.listTicketParticipants).toHaveBeenCalledTimes(1);
    // A later ask reads again.
    await ctl.sharedPeople('a');
    expect(d.participants.listTicketParticipants).toHaveBeenCalledTimes(2);
  });
});

describe('the answers of a status change and of opening', () => {
  it.each([
    { data: { ticket_status_name: 'Resolved', status_name: 'Done' }, name: 'Resolved', other: 'Done' },
    { data: { ticket_status_name: '', status_name: 'Done' }, name: undefined, other: 'Done' },
    { data: { ticket_status_name: 7, status_name: null }, name: undefined, other: undefined },
    { data: null, name: undefined, other: undefined },
  ])('reads the status names of $data as text only', ({ data, name, other }) => {
    expect(statusChangeOf(data)).toMatchObject({ ticket_status_name: name, status_name: other, sla_policy_name: '' });
  });

  it('takes the SLA clocks of a status change', () => {
    const change = statusChangeOf({ sla_policy_name: 'Gold', sla_response_status: 'running', sla_response_elapsed_minutes: '5' });
    expect(change).toMatchObject({ sla_policy_name: 'Gold', sla_response_status: 'running', sla_response_elapsed_minutes: 5 });
  });

  it.each([
    [{ is_agent: true }, true],
    [{ is_agent: 'true' }, false],
    [{}, false],
    [undefined, false],
  ])('reads %j as an agent: %s', (data, agent) => {
    expect(openedOf(data).is_agent).toBe(agent);
  });
});
