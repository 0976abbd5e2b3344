import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { saveOrganization, storeTokens } from '../../session';
import { deferred, fakeFetch, json, jwt, type Sent } from '../../session/testSupport';
import { Component } from './GeneralSettingsPage';
import { agentOptions, readTicketSettings, statusOptions } from './ticketSettings';

const ORG = 'org-1';
const STATUSES = [
  { id: 's1', name: 'Open' },
  { id: 's2', name: '', status_name: 'In Progress' },
];
const AGENTS = [
  { id: 'a1', user_id: 'u1', name: 'Ann' },
  { id: 'a2', user_id: 'u2', name: '', username: 'bo' },
  { id: 'a3', user_id: null, name: 'No account' },
];

interface Server {
  settings: unknown;
  /** Answers of the PUTs, in order; missing ones succeed. */
  saves: Array<Response | Promise<Response> | 'network'>;
  sent: Sent[];
}

function serve(settings: unknown = { success: true, data: { show_open_confirmation: true, assign_status_id: null, auto_participant_ids: [] } }): Server {
  const server: Server = { settings, saves: [], sent: [] };
  const f = fakeFetch(async (req) => {
    const path = new URL(req.url).pathname;
    if (path === '/api/ticket-settings' && req.method === 'GET') return server.settings instanceof Response ? server.settings : json(200, server.settings);
    if (path === '/api/ticket-settings' && req.method === 'PUT') {
      const next = server.saves.shift();
      if (next === 'network') throw new TypeError('Failed to fetch');
      return next ?? json(200, { success: true });
    }
    if (path === '/api/ticket-status') return json(200, { success: true, data: { items: STATUSES } });
    if (path === `/api/organizations/${ORG}/agent`) return json(200, { success: true, data: { data: AGENTS } });
    return json(404, { success: false });
  });
  server.sent = f.sent;
  return server;
}

const puts = (s: Server) => s.sent.filter((r) => r.method === 'PUT').map((r) => JSON.parse(String(r.body)));

function mount() {
  const router = createMemoryRouter([{ path: ':organization_nickname/settings/ticket/general', Component }], {
    initialEntries: ['/acme/settings/ticket/general'],
  });
  render(<RouterProvider router={router} />);
}

const loaded = () => screen.findByText('No auto-participants configured.');

beforeEach(() => {
  saveOrganization({ id: ORG, name: 'Acme', nick_name: 'acme', server_url: 'http://tenant.test' });
  storeTokens(jwt({ sub: 'u1' }), 'r');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('reading the answers', () => {
  it('takes the settings from data or the body, with defaults for what is missing', () => {
    expect(readTicketSettings({ data: { show_open_confirmation: false, assign_status_id: 7, auto_participant_ids: ['u1', 'u1', 2] } })).toEqual({
      show_open_confirmation: false,
      assign_status_id: '7',
      auto_participant_ids: ['u1', '2'],
    });
    expect(readTicketSettings({ show_open_confirmation: 'no', assign_status_id: '' })).toEqual({
      show_open_confirmation: true,
      assign_status_id: null,
      auto_participant_ids: [],
    });
  });

  it('names statuses and agents by their fallbacks, from any list shape', () => {
    expect(statusOptions({ data: STATUSES })).toEqual([
      { id: 's1', name: 'Open' },
      { id: 's2', name: 'In Progress' },
    ]);
    expect(statusOptions({ data: { data: { items: [{ id: 's3' }] } } })).toEqual([{ id: 's3', name: 's3' }]);
    expect(agentOptions({ data: { items: [...AGENTS, { user_id: 'u4' }] } })).toEqual([
      { id: 'u1', name: 'Ann' },
      { id: 'u2', name: 'bo' },
      { id: 'u4', name: 'u4' },
    ]);
  });
});

describe('the General screen', () => {
  it('shows the defaults when the settings cannot be loaded, with every control disabled while loading', async () => {
    const server = serve(json(500, { success: false }));
    mount();
    expect((screen.getByRole('switch', { name: 'Show Open Confirmation' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText('No auto-participants configured.')).toBeNull();
    await loaded();
    expect(screen.getByRole('switch', { name: 'Show Open Confirmation' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('button', { name: 'Status On Assign: Do not change' })).toBeTruthy();
    expect(puts(server)).toEqual([]);
  });

  it('flips a failed switch back, says so, and clears the message on the next change', async () => {
    const server = serve();
    const held = deferred<Response>();
    server.saves.push(held.promise, json(200, { success: true }));
    mount();
    await loaded();
    const toggle = screen.getByRole('switch', { name: 'Show Open Confirmation' });
    await userEvent.click(toggle);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(screen.getByText('Saving…')).toBeTruthy();
    expect((toggle as HTMLButtonElement).disabled).toBe(true);
    held.resolve(json(200, { success: false, message: 'nope' }));
    expect(await screen.findByText('Failed to save. Please try again.')).toBeTruthy();
    expect(toggle.getAttribute('aria-checked')).toBe('true');

    await userEvent.click(toggle);
    expect(screen.queryByText('Failed to save. Please try again.')).toBeNull();
    await waitFor(() => expect(screen.queryByText('Saving…')).toBeNull());
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    expect(puts(server)).toEqual([{ show_open_confirmation: false }, { show_open_confirmation: false }]);
  });

  it('sends a chosen status, and null for "Do not change"; a stored id outside the list reads "Selected status"', async () => {
    const server = serve({ success: true, data: { assign_status_id: 'gone', auto_participant_ids: [] } });
    mount();
    await loaded();
    await userEvent.click(screen.getByRole('button', { name: 'Status On Assign: Selected status' }));
    await userEvent.click(await screen.findByRole('menuitem', { name: 'In Progress' }));
    await screen.findByRole('button', { name: 'Status On Assign: In Progress' });
    await waitFor(() => expect(screen.queryByText('Saving…')).toBeNull());
    await userEvent.click(screen.getByRole('button', { name: 'Status On Assign: In Progress' }));
    await userEvent.click(await screen.findByRole('menuitem', { name: 'Do not change' }));
    await screen.findByRole('button', { name: 'Status On Assign: Do not change' });
    await waitFor(() => expect(puts(server)).toEqual([{ assign_status_id: 's2' }, { assign_status_id: null }]));
  });

  it('adds and removes auto participants with the whole list; "All agents added" once every agent is chosen; a network failure reverts', async () => {
    const server = serve({ success: true, data: { auto_participant_ids: ['u1'] } });
    server.saves.push(json(200, { success: true }), 'network');
    mount();
    const remove = await screen.findByRole('button', { name: 'Remove Ann' });
    await waitFor(() => expect((remove as HTMLButtonElement).disabled).toBe(false));

    await userEvent.click(screen.getByRole('button', { name: /Add agent/ }));
    const items = await screen.findAllByRole('menuitem');
    expect(items.map((i) => i.textContent)).toEqual(['bo']);
    await userEvent.click(items[0]);
    const all = await screen.findByRole('button', { name: 'All agents added' });
    expect((all as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(screen.queryByText('Saving…')).toBeNull());

    await userEvent.click(screen.getByRole('button', { name: 'Remove bo' }));
    expect(await screen.findByText('Failed to save. Please try again.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Remove bo' })).toBeTruthy();
    expect(puts(server)).toEqual([{ auto_participant_ids: ['u1', 'u2'] }, { auto_participant_ids: ['u1'] }]);
  });
});
