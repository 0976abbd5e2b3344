import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getOrganization, setUser, storeTokens } from '../session';

const nav = vi.hoisted(() => ({ navigateTo: vi.fn(async (_to: string, _opts?: unknown) => undefined) }));
vi.mock('../shell/navigation', () => ({ navigateTo: nav.navigateTo, setRouter: () => undefined }));

import { CreateOrganizationPage } from './CreateOrganizationPage';

const COUNTRIES = [
  { id: 'c-no', name: 'Norland', phone_number_code: '+47', region_type: 'NoRegion', phone_digit_count: 8 },
  { id: 'c-us', name: 'Statesia', phone_number_code: '+1', region_type: 'State', phone_digit_count: 10 },
];
const TYPES = [
  { id: 't-home', name: 'Home' },
  { id: 't-work', name: 'Work' },
];
const CREATED = { id: 'org-9', name: 'Night Shift', nick_name: 'night', server_url: 'http://127.0.0.1:4802', logo_url: '' };

type Answer = { status: number; body: unknown };

function fakeServer(create: Answer) {
  const posts: unknown[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      const reply = (a: Answer) => new Response(JSON.stringify(a.body), { status: a.status });
      if (url.pathname === '/api/country/address_phone_filter') return reply({ status: 200, body: { data: COUNTRIES } });
      if (url.pathname === '/api/attribute/type' && url.searchParams.get('type') === '2') return reply({ status: 200, body: { data: TYPES } });
      if (url.pathname === '/api/organization/create') {
        posts.push(JSON.parse(String(init.body)));
        return reply(create);
      }
      if (url.pathname.startsWith('/api/organization/app/')) return reply({ status: 200, body: { data: [CREATED] } });
      return reply({ status: 404, body: {} });
    }),
  );
  return posts;
}

async function fill(user: ReturnType<typeof userEvent.setup>, nick: string, country: string) {
  await user.type(screen.getByLabelText('Nick Name'), nick);
  await user.type(screen.getByLabelText('Organization Name'), 'Night Shift');
  await user.selectOptions(screen.getByLabelText('Country'), country);
}

beforeEach(() => {
  clearSession();
  storeTokens('acc', 'ref');
  setUser({ id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'dana@tavrix.test' });
  nav.navigateTo.mockClear();
});

afterEach(() => vi.unstubAllGlobals());

describe('organization creation', () => {
  it('prefills the e-mail, preselects "Work", and hides the region for "NoRegion"', async () => {
    const user = userEvent.setup();
    const posts = fakeServer({ status: 201, body: { success: true, data: CREATED } });
    render(<CreateOrganizationPage />);
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'dana@tavrix.test');
    await waitFor(() => expect(screen.getByLabelText('Address Type')).toHaveProperty('value', 't-work'));

    await user.selectOptions(screen.getByLabelText('Country'), 'Statesia');
    await user.type(screen.getByLabelText('State'), 'Nowhere');
    expect(screen.getByPlaceholderText('Enter 10-digit phone number')).toBeTruthy();
    await fill(user, 'night', 'Norland');
    expect(screen.queryByLabelText('State')).toBeNull();
    expect(screen.getByText('+47')).toBeTruthy();
    await user.type(screen.getByLabelText('Phone Number'), '1234 5678');
    await user.click(screen.getByRole('button', { name: 'Create Organization' }));

    await waitFor(() => expect(nav.navigateTo).toHaveBeenCalledWith('/night/dashboard'));
    expect(posts).toEqual([
      {
        app_id: '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10',
        name: 'Night Shift',
        nick_name: 'night',
        email: 'dana@tavrix.test',
        phone_number: '12345678',
        address: { line1: '', line2: '', city: '', region: '', postal_code: '', country_id: 'c-no', attribute_id: 't-work', latitude: '', longitude: '' },
      },
    ]);
    expect(getOrganization('night')).toEqual(CREATED);
  });

  it('refuses a three-character nickname before any request', async () => {
    const user = userEvent.setup();
    const posts = fakeServer({ status: 201, body: { success: true, data: CREATED } });
    render(<CreateOrganizationPage />);
    await waitFor(() => expect(screen.getByLabelText('Address Type')).toHaveProperty('value', 't-work'));
    await fill(user, 'abc', 'Norland');
    await user.click(screen.getByRole('button', { name: 'Create Organization' }));
    expect(await screen.findByText('Nick Name must be 4 to 20 characters')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText('Nick Name'));
    expect(posts).toHaveLength(0);
  });

  it('shows a refusal sent with status 200 and stays on the page', async () => {
    const user = userEvent.setup();
    fakeServer({ status: 200, body: { success: false, message: 'This nickname is already taken', errors: 'nick_name' } });
    render(<CreateOrganizationPage />);
    await waitFor(() => expect(screen.getByLabelText('Address Type')).toHaveProperty('value', 't-work'));
    await fill(user, 'night', 'Norland');
    await user.click(screen.getByRole('button', { name: 'Create Organization' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('This nickname is already takennick_name');
    expect(screen.getByRole('button', { name: 'Create Organization' })).toHaveProperty('disabled', false);
    expect(nav.navigateTo).not.toHaveBeenCalled();
  });

  it('shows "An error occurred" when the answer is not JSON', async () => {
    const user = userEvent.setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fakeServer({ status: 502, body: undefined });
    render(<CreateOrganizationPage />);
    await waitFor(() => expect(screen.getByLabelText('Address Type')).toHaveProperty('value', 't-work'));
    await fill(user, 'night', 'Norland');
    await user.click(screen.getByRole('button', { name: 'Create Organization' }));
    expect((await screen.findByRole('alert')).textContent).toBe('An error occurred');
  });

  it('says so when its lists cannot be loaded', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{}', { status: 500 })),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(<CreateOrganizationPage />);
    expect((await screen.findByRole('alert')).textContent).toBe('Failed to load form data');
  });
});
