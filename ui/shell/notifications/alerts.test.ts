import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../../bridge/testing';
import { describeHubAlert, isOnTicketPage, raiseHubAlert, type AlertContext, type HubMessage } from './alerts';
import { useNotificationCentre } from './store';
import { enterWorkspace, fakeTenant, flush, NICK, resetVisibility, setHidden, useCentreTimers } from './testing';

const visible: AlertContext = { ownId: 'me', path: `/${NICK}/dashboard`, visible: true };
const state = () => useNotificationCentre.getState();

describe('the alert of each event', () => {
  const cases: [string, HubMessage, Partial<ReturnType<typeof describeHubAlert>>][] = [
    [
      'a new ticket from a contact',
      { type: 'NEW_TICKET', data: { id: 7, ticket_number: 'T-7', title: 'Printer', contact_name: 'Ann', customer_name: 'Co' } },
      { title: 'New ticket T-7', body: 'Printer · from Ann', kind: 'info', ticketId: '7', toast: true, system: 'hidden' },
    ],
    ['a new ticket without number or who', { type: 'NEW_TICKET', data: { id: 'x', title: 'Printer' } }, { title: 'New ticket', body: 'Printer' }],
    [
      'a status move',
      {
        type: 'TICKET_STATUS',
        data: { id: 't1', ticket_number: 'T-1', title: 'Printer', ticket_status_name: 'Resolved', previous_status_name: 'Open', changed_by_name: 'Bo' },
      },
      { title: 'T-1 → Resolved', body: 'Printer · Bo moved it from Open to Resolved', ticketId: 't1', system: 'forced' },
    ],
    [
      'a status set without the previous one',
      { type: 'TICKET_STATUS', data: { id: 't1', ticket_number: 'T-1', ticket_status_name: 'Open', changed_by_name: 'Bo' } },
      { title: 'T-1 → Open', body: 'Bo set it to Open' },
    ],
    [
      'a status with nobody named',
      { type: 'TICKET_STATUS', data: { id: 't1', title: 'Printer', ticket_status_name: 'Open' } },
      { title: 'Ticket → Open', body: 'Printer · Now Open' },
    ],
    ['a status without a name', { type: 'TICKET_STATUS', data: { id: 't1', ticket_number: 'T-1' } }, { title: 'T-1 → updated', body: '' }],
    [
      'an assignment to me',
      {
        type: 'TICKET_ASSIGNED',
        data: { id: 'i', ticket_id: 't2', ticket_number: 'T-2', ticket_title: 'VPN', assigned_agent_user_id: 'me', assigned_by_name: 'Cy' },
      },
      { title: 'T-2 assigned to you', body: 'VPN · by Cy', ticketId: 't2', system: 'forced' },
    ],
    [
      'an assignment without an assignee or ticket_id',
      { type: 'TICKET_ASSIGNED', data: { id: 't3', ticket_number: 'T-3' } },
      { title: 'T-3 assigned to you', body: '', ticketId: 't3' },
    ],
    [
      'an SLA breach',
      { type: 'SLA_BREACH', data: { ticket_id: 't4', ticket_number: 'T-4', breach_type: 'response', minutes_left: '-5m' } },
      { title: '⚠ SLA Breached', body: 'T-4: response SLA exceeded (-5m)', kind: 'error', system: 'hidden' },
    ],
    [
      'an SLA breach without minutes',
      { type: 'SLA_BREACH', data: { ticket_id: 't4', ticket_number: 'T-4', breach_type: 'resolution' } },
      { body: 'T-4: resolution SLA exceeded' },
    ],
    [
      'an SLA warning',
      { type: 'SLA_NEARING', data: { ticket_id: 't5', ticket_number: 'T-5', breach_type: 'resolution', minutes_left: 10 } },
      { title: '⏳ SLA due soon', body: 'T-5: resolution SLA due soon — 10', kind: 'warning', system: 'forced' },
    ],
    [
      'a message',
      { type: 'NEW_MESSAGE', data: { ticket_id: 't6', ticket_number: 'T-6', ticket_title: 'Login', sender_name: 'Dee', preview: 'Hello there' } },
      { title: 'T-6 · Dee', body: 'Login: Hello there', toast: true, system: 'forced', tag: 'chat-t6-1000' },
    ],
    [
      'a message without number, sender, title or text',
      { type: 'NEW_MESSAGE', data: { ticket_id: 't6' } },
      { title: '💬 New message', body: 'Sent an attachment' },
    ],
    [
      'a long message from its content',
      { type: 'NEW_MESSAGE', data: { ticket_id: 't6', content: `${'a'.repeat(79)}😀tail` } },
      { body: `${'a'.repeat(79)}😀` },
    ],
    [
      'a customer enquiry',
      { type: 'CUSTOMER_ENQUIRY', data: { ticket_id: 't7', ticket_number: 'T-7', ticket_title: 'Order', contact_name: 'Eve' } },
      { title: 'T-7 · customer enquiry', body: 'Order · Eve asked for an update on WhatsApp', system: 'forced' },
    ],
    [
      'a customer enquiry from nobody named',
      { type: 'CUSTOMER_ENQUIRY', data: { ticket_id: 't7' } },
      { title: 'Ticket · customer enquiry', body: 'The customer asked for an update on WhatsApp' },
    ],
    [
      'being added to a ticket',
      { type: 'PARTICIPANT_ADDED', data: { ticket_id: 't8', ticket_number: 'T-8', ticket_title: 'Desk', participant_user_id: 'me', added_by_name: 'Fay' } },
      { title: 'T-8 added you', body: 'Desk · by Fay', ticketId: 't8', system: 'forced' },
    ],
  ];

  it.each(cases)('%s', (_name, message, expected) => {
    expect(describeHubAlert(message, visible, 1000)).toMatchObject(expected as object);
  });

  it.each([
    ['an assignment to another agent', { type: 'TICKET_ASSIGNED', data: { ticket_id: 't', assigned_agent_user_id: 'other' } }],
    ['another user added to a ticket', { type: 'PARTICIPANT_ADDED', data: { ticket_id: 't', participant_user_id: 'other' } }],
    ['my own message', { type: 'NEW_MESSAGE', is_own_message: true, data: { ticket_id: 't' } }],
    ['my own message, marked in its data', { type: 'NEW_MESSAGE', data: { ticket_id: 't', is_own_message: true } }],
    ['a ticket update', { type: 'TICKET_UPDATED', data: { id: 't' } }],
    ['an unread count', { type: 'UNREAD_COUNT', data: { ticket_id: 't' } }],
  ])('raises nothing for %s', (_name, message) => {
    expect(describeHubAlert(message as HubMessage, visible)).toBeNull();
  });

  it('knows the ticket page by its whole path segment', () => {
    expect(isOnTicketPage('/acme/tickets/12', '12')).toBe(true);
    expect(isOnTicketPage('/acme/tickets/12/edit', '12')).toBe(true);
    expect(isOnTicketPage('/acme/tickets/123', '12')).toBe(false);
    expect(isOnTicketPage('/acme/tickets', '12')).toBe(false);
    expect(isOnTicketPage('/acme/tickets/12', undefined)).toBe(false);
  });
});

describe('raising alerts', () => {
  let bridge: FakeBridge;

  beforeEach(() => {
    useCentreTimers();
    enterWorkspace(`/${NICK}/tickets/t6`);
    bridge = installFakeBridge(
      { 'plugin:notification|is_permission_granted': () => true, 'plugin:notification|notify': () => null },
      { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' },
    );
  });

  afterEach(() => {
    bridge.uninstall();
    resetVisibility();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const notified = () => bridge.calls.filter((c) => c.cmd === 'plugin:notification|notify').map((c) => c.args.options);

  it('gives a message on the ticket being viewed an entry and a system notification but no toast', async () => {
    fakeTenant();
    const message = { type: 'NEW_MESSAGE', data: { ticket_id: 't6', ticket_number: 'T-6', sender_name: 'Dee', preview: 'Hi' } };
    expect(raiseHubAlert(message, { ownId: 'me' })).toBe(true);
    await flush();
    expect(state().toasts).toEqual([]);
    expect(state().notifications.map((e) => [e.title, e.body, e.ticketId, e.local])).toEqual([['T-6 · Dee', 'Hi', 't6', true]]);
    expect(notified()).toEqual([{ title: 'T-6 · Dee', body: 'Hi' }]);

    // The same message for another ticket also raises a toast.
    raiseHubAlert({ ...message, data: { ...message.data, ticket_id: 't9' } }, { ownId: 'me' });
    expect(state().toasts).toHaveLength(1);
  });

  it('raises nothing for an assignment to another agent, but still reloads the list', async () => {
    const tenant = fakeTenant();
    const alerting = raiseHubAlert({ type: 'TICKET_ASSIGNED', data: { ticket_id: 't1', assigned_agent_user_id: 'other' } }, { ownId: 'me' });
    expect(alerting).toBe(true);
    await flush();
    expect(state().notifications).toEqual([]);
    expect(state().toasts).toEqual([]);
    expect(bridge.calls).toEqual([]);
    vi.advanceTimersByTime(1500);
    await flush();
    expect(tenant.to('/api/notifications')).toHaveLength(1);
  });

  it('shows alerts that are not forced only while the window is hidden', async () => {
    fakeTenant();
    const ticket = { type: 'NEW_TICKET', data: { id: 't1', ticket_number: 'T-1', title: 'Printer' } };
    raiseHubAlert(ticket, { ownId: 'me' });
    await flush();
    expect(notified()).toEqual([]);
    setHidden(true);
    raiseHubAlert(ticket, { ownId: 'me' });
    await flush();
    expect(notified()).toEqual([{ title: 'New ticket T-1', body: 'Printer' }]);
    expect(state().toasts).toHaveLength(2);
  });

  it('neither alerts nor reloads for events outside the table', async () => {
    const tenant = fakeTenant();
    expect(raiseHubAlert({ type: 'UNREAD_COUNT', data: { ticket_id: 't1' } }, { ownId: 'me' })).toBe(false);
    vi.advanceTimersByTime(5000);
    await flush();
    expect(tenant.sent).toEqual([]);
    expect(state().notifications).toEqual([]);
  });
});
