import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { showToast } from '../ui';
import { fakeTenant, NICK, ORG_ID, seedSession, type FakeHandler } from '../testing/fakeTenant';
import { renderRoutes } from '../testing/renderRoutes';
import { Component as SlaPoliciesPage } from './SlaPoliciesPage';
import { formatPolicyTime, priorityBadge, timeToForm, warnLead } from './slaPolicy';

vi.mock('../ui', async (importOriginal) => ({ ...(await importOriginal<typeof import('../ui')>()), showToast: vi.fn() }));

describe('policy display and form rules', () => {
  it.each([
    [30, '30 minutes'],
    [1, '1 minute'],
    [60, '1 hour'],
    [90, '1.5 hours'],
    [120, '2 hours'],
    [undefined, '-'],
    [null, '-'],
  ])('time %s reads %s', (minutes, text) => expect(formatPolicyTime(minutes)).toBe(text));

  it.each([
    [0, 'Low', 'low'],
    [1, 'Medium', 'medium'],
    [2, 'High', 'high'],
    [3, 'Urgent', 'urgent'],
    [null, '-', 'none'],
    [7, 'Unknown', 'none'],
  ])('priority %s reads %s', (priority, label, tone) => expect(priorityBadge(priority)).toEqual({ label, tone }));

  it.each([
    ['0', 60],
    ['abc', 60],
    ['', 60],
    ['-5', 1],
    ['15', 15],
  ])('warning lead %j is sent as %i', (input, sent) => expect(warnLead(input)).toBe(sent));

  it.each([
    [90, { value: '90', unit: 'minutes' }],
    [120, { value: '2', unit: 'hours' }],
    [30, { value: '30', unit: 'minutes' }],
  ])('a stored %i minutes shows as %o', (minutes, shown) => expect(timeToForm(minutes)).toEqual(shown));
});

const POLICIES = [
  { id: 'p1', name: 'Standard', priority: 0, response_time: 90, resolution_time: 480, warn_before_minutes: 0, only_in_business_hours: false },
  { id: 'p2', name: 'Critical', priority: 3, response_time: 120, resolution_time: 30, warn_before_minutes: 15, only_in_business_hours: true },
];

function tenant(other: FakeHandler = () => undefined) {
  return fakeTenant((req) => {
    if (req.method === 'GET' && req.path === '/api/sla-policies') return { body: { success: true, data: POLICIES } };
    const one = POLICIES.find((p) => req.method === 'GET' && req.path === `/api/sla-policies/${p.id}`);
    if (one) return { body: { success: true, data: one } };
    return other(req);
  });
}

async function openPage() {
  const user = userEvent.setup();
  renderRoutes([{ path: '/:organization_nickname/sla-policies', Component: SlaPoliciesPage }], `/${NICK}/sla-policies`);
  const table = await screen.findByRole('table');
  return { user, table };
}

const listLoads = (t: ReturnType<typeof tenant>) => t.calls().filter((r) => r.method === 'GET' && r.path === '/api/sla-policies').length;

// The switch measures itself; jsdom has no ResizeObserver.
class NoResize {
  observe() {}
  unobserve() {}
  disconnect() {}
}

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', NoResize);
  seedSession();
  vi.mocked(showToast).mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('SLA policies screen', () => {
  it('lists the policies with their badge and times', async () => {
    tenant();
    const { table } = await openPage();
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.textContent),
    ).toEqual([
      'NamePriorityFirst Response TimeResolution TimeActions',
      expect.stringContaining('StandardLow1.5 hours8 hours'),
      expect.stringContaining('CriticalUrgent2 hours30 minutes'),
    ]);
    expect(screen.getByText('Total: 2')).toBeTruthy();
  });

  it('shows the empty text when the load fails, without telling the user why', async () => {
    fakeTenant((req) => (req.path === '/api/sla-policies' ? { status: 500, body: { success: false, message: 'Database down' } } : undefined));
    render(
      <RouterProvider
        router={createMemoryRouter([{ path: '/:organization_nickname/sla-policies', Component: SlaPoliciesPage }], {
          initialEntries: [`/${NICK}/sla-policies`],
        })}
      />,
    );
    expect(await screen.findByText('No SLA policies found.')).toBeTruthy();
    expect(screen.queryByText(/Database down/)).toBeNull();
    expect(screen.getByText('Total: 0')).toBeTruthy();
  });

  it('creates with hours turned into minutes and the warning lead kept at least 1, then reloads', async () => {
    const t = tenant((req) => (req.method === 'POST' ? { status: 201, body: { success: true } } : undefined));
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Create' }));
    const d = within(await screen.findByRole('dialog', { name: 'Create SLA Policy' }));
    await user.type(d.getByLabelText('Name'), 'Gold');
    await user.selectOptions(d.getByLabelText('Priority'), 'High');
    await user.type(d.getByLabelText('First Response Time'), '30');
    await user.type(d.getByLabelText('Resolution Time'), '2');
    await user.selectOptions(d.getByLabelText('Resolution Time unit'), 'Hours');
    await user.clear(d.getByLabelText('Warn before breach'));
    await user.type(d.getByLabelText('Warn before breach'), '-5');
    await user.click(d.getByRole('switch', { name: 'Only in business hours' }));
    await user.click(d.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const post = t.calls().find((r) => r.method === 'POST')!;
    expect(post.path).toBe('/api/sla-policies');
    expect(post.url.searchParams.get('organization_id')).toBe(ORG_ID);
    expect(post.body).toEqual({
      name: 'Gold',
      priority: 2,
      response_time: 30,
      resolution_time: 120,
      warn_before_minutes: 1,
      only_in_business_hours: true,
      organization_id: ORG_ID,
    });
    await waitFor(() => expect(listLoads(t)).toBe(2));
  });

  it('sends nothing without a priority, and nothing without the organization record', async () => {
    const t = tenant();
    const { user } = await openPage();
    await user.click(screen.getByRole('button', { name: 'Create' }));
    const d = within(await screen.findByRole('dialog', { name: 'Create SLA Policy' }));
    await user.type(d.getByLabelText('Name'), 'Gold');
    await user.click(d.getByRole('button', { name: 'Save' }));
    expect(showToast).toHaveBeenCalledWith('Please select a priority', 'warning');
    localStorage.removeItem(`${NICK}_organization`);
    await user.selectOptions(d.getByLabelText('Priority'), 'Low');
    await user.click(d.getByRole('button', { name: 'Save' }));
    expect(showToast).toHaveBeenCalledWith('Organization not found', 'error');
    expect(t.calls().filter((r) => r.method !== 'GET')).toHaveLength(0);
    expect(screen.getByRole('dialog', { name: 'Create SLA Policy' })).toBeTruthy();
  });

  it('edits in the unit the stored time fits; a refused update keeps the dialog and its input', async () => {
    const t = tenant((req) => (req.method === 'PUT' ? { status: 400, body: { success: false, message: 'Invalid request' } } : undefined));
    const { user, table } = await openPage();
    await user.click(within(table).getByRole('button', { name: 'Edit Standard' }));
    let d = within(await screen.findByRole('dialog', { name: 'Edit SLA Policy' }));
    expect((d.getByLabelText('First Response Time') as HTMLInputElement).value).toBe('90');
    expect((d.getByLabelText('First Response Time unit') as HTMLSelectElement).value).toBe('minutes');
    expect((d.getByLabelText('Resolution Time') as HTMLInputElement).value).toBe('8');
    expect((d.getByLabelText('Resolution Time unit') as HTMLSelectElement).value).toBe('hours');
    // A stored lead of 0 reads 60.
    expect((d.getByLabelText('Warn before breach') as HTMLInputElement).value).toBe('60');
    await user.clear(d.getByLabelText('Name'));
    await user.type(d.getByLabelText('Name'), 'Basic');
    await user.click(d.getByRole('button', { name: 'Update' }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('Save failed:', 'Invalid request'));
    const put = t.calls().find((r) => r.method === 'PUT')!;
    expect(put.path).toBe('/api/sla-policies/p1');
    expect(put.body).toMatchObject({ name: 'Basic', priority: 0, response_time: 90, resolution_time: 480, warn_before_minutes: 60 });
    expect((d.getByLabelText('Name') as HTMLInputElement).value).toBe('Basic');

    await user.click(d.getByRole('button', { name: 'Cancel' }));
    await user.click(within(table).getByRole('button', { name: 'Edit Critical' }));
    d = within(await screen.findByRole('dialog', { name: 'Edit SLA Policy' }));
    expect((d.getByLabelText('First Response Time') as HTMLInputElement).value).toBe('2');
    expect((d.getByLabelText('Warn before breach') as HTMLInputElement).value).toBe('15');
    expect((d.getByRole('switch', { name: 'Only in business hours' }) as HTMLElement).getAttribute('aria-checked')).toBe('true');
    await user.click(d.getByRole('button', { name: 'Cancel' }));

    // Create starts over: minutes, lead 60, nothing chosen.
    await user.click(screen.getByRole('button', { name: 'Create' }));
    d = within(await screen.findByRole('dialog', { name: 'Create SLA Policy' }));
    expect((d.getByLabelText('First Response Time unit') as HTMLSelectElement).value).toBe('minutes');
    expect((d.getByLabelText('Resolution Time unit') as HTMLSelectElement).value).toBe('minutes');
    expect((d.getByLabelText('Warn before breach') as HTMLInputElement).value).toBe('60');
    expect((d.getByLabelText('Priority') as HTMLSelectElement).value).toBe('');
    expect((d.getByLabelText('Name') as HTMLInputElement).value).toBe('');
  });

  it('keeps the dialog closed when the policy cannot be loaded', async () => {
    fakeTenant((req) => {
      if (req.path === '/api/sla-policies') return { body: { success: true, data: { items: POLICIES } } };
      return { status: 404, body: { success: false, message: 'SLA policy not found' } };
    });
    const { user, table } = await openPage();
    await user.click(within(table).getByRole('button', { name: 'Edit Standard' }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('Edit error:', 'SLA policy not found'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('deletes after confirming; a refusal is logged and the list stays', async () => {
    let refuse = false;
    const t = tenant((req) =>
      req.method === 'DELETE' ? (refuse ? { status: 403, body: { success: false, message: 'No' } } : { body: { success: true } }) : undefined,
    );
    const { user, table } = await openPage();
    await user.click(within(table).getByRole('button', { name: 'Delete Critical' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask.textContent).toContain('Are you sure you want to delete this SLA policy?');
    await user.click(within(ask).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(listLoads(t)).toBe(2));
    expect(t.calls().find((r) => r.method === 'DELETE')?.path).toBe('/api/sla-policies/p2');

    refuse = true;
    await user.click(within(await screen.findByRole('table')).getByRole('button', { name: 'Delete Critical' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('Delete failed', 'No'));
    expect(listLoads(t)).toBe(2);
    expect(screen.getByRole('table')).toBeTruthy();
  });
});
