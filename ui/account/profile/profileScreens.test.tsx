import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getUser, setUser, storeTokens } from '../../session';
import { fakeFetch, json, jwt, type Sent } from '../../session/testSupport';
import { confirmState } from '../../shell/confirm';
import { EditProfilePage } from './EditProfilePage';
import { DeleteAccountPage } from './DeleteAccountPage';
import { ChangePasswordPage } from './ChangePasswordPage';
import { fill } from '../testSupport';

// Whole screens driven through the user's events; slow when the machine is busy.
const SCREEN_TEST_MS = 20_000;

function renderPage(page: string, element: ReactElement) {
  const router = createMemoryRouter([{ path: `:organization_nickname/profile/${page}`, element }], { initialEntries: [`/acme/profile/${page}`] });
  return render(<RouterProvider router={router} />);
}

const path = (r: Sent) => new URL(r.url).pathname;
const body = (r: Sent) => JSON.parse(String(r.body));
const COUNTRIES = [{ id: 'c-gb', name: 'Albion', phone_number_code: '+44', phone_digit_count: 10 }];
const USER = {
  first_name: 'Ada',
  last_name: 'Park',
  username: 'ada',
  Emails: [
    { email: 'old@example.test', IsPrimary: false },
    { email: 'ada@example.test', IsPrimary: true },
  ],
  PhoneNumbers: [{ Number: '+447700900123', CountryID: 'c-gb', is_primary: true }],
};

beforeEach(() => {
  clearSession();
  storeTokens(jwt({ sub: 'u1', username: 'ada', email: 'Ada@Example.test' }), 'ref');
  setUser({ id: 'u1', first_name: 'Ada', last_name: 'Park', username: 'ada', email: 'ada@example.test' });
});
afterEach(() => vi.unstubAllGlobals());

describe('edit profile', { timeout: SCREEN_TEST_MS }, () => {
  function server(profile = () => json(200, { success: true, data: {} })) {
    return fakeFetch((r) => {
      if (path(r) === '/api/auth/user') return json(200, { success: true, data: USER });
      if (path(r) === '/api/country/validate_phone') return json(200, { data: COUNTRIES });
      if (path(r) === '/api/auth/profile') return profile();
      if (path(r) === '/api/auth/update-email') return json(200, { success: true, data: {} });
      return json(404, {});
    });
  }

  it('fills the primary entries, strips the prefix, and sends the profile before the new e-mail', async () => {
    const user = userEvent.setup();
    const { sent } = server();
    renderPage('edit-profile', <EditProfilePage />);
    await waitFor(() => expect(screen.getByLabelText('Phone Number')).toHaveProperty('value', '7700900123'));
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'ada@example.test');
    expect(screen.getByText('+44')).toBeTruthy();

    await user.clear(screen.getByLabelText('First Name'));
    await fill(user, screen.getByLabelText('First Name'), 'Adele');
    await user.clear(screen.getByLabelText('Email'));
    await fill(user, screen.getByLabelText('Email'), 'adele@example.test');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByText('Changes saved.')).toBeTruthy();
    const writes = sent.filter((r) => r.method === 'PUT');
    expect(writes.map(path)).toEqual(['/api/auth/profile', '/api/auth/update-email']);
    expect(body(writes[0])).toEqual({ first_name: 'Adele', last_name: 'Park', username: 'ada', country_id: 'c-gb', phone: '7700900123' });
    expect(body(writes[1])).toEqual({ email: 'adele@example.test' });
    expect(getUser()).toMatchObject({ first_name: 'Adele', email: 'adele@example.test' });
  });

  it('shows a refusal that names the username under "Username"', async () => {
    const user = userEvent.setup();
    const { sent } = server(() => json(409, { success: false, message: 'This username is already taken' }));
    renderPage('edit-profile', <EditProfilePage />);
    await waitFor(() => expect(screen.getByLabelText('Username')).toHaveProperty('value', 'ada'));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByText('This username is already taken')).toBeTruthy();
    expect(screen.getByLabelText('Username').getAttribute('aria-describedby')).toMatch(/-user-error$/);
    expect(sent.filter((r) => path(r) === '/api/auth/update-email')).toHaveLength(0);
    expect(getUser()).toMatchObject({ first_name: 'Ada' });
  });

  it('ends the screen with the server message when the profile cannot be read', async () => {
    fakeFetch(() => json(500, { success: false, message: 'Profile service is down' }));
    renderPage('edit-profile', <EditProfilePage />);
    expect((await screen.findByRole('alert')).textContent).toBe('Profile service is down');
    expect(screen.queryByRole('button', { name: 'Save Changes' })).toBeNull();
  });
});

describe('change password', { timeout: SCREEN_TEST_MS }, () => {
  it('puts the server refusal under the field it names and keeps the fields', async () => {
    const user = userEvent.setup();
    fakeFetch(() => json(400, { success: false, message: 'The current password is wrong' }));
    renderPage('change-password', <ChangePasswordPage />);
    await fill(user, screen.getByLabelText('Current Password'), 'Old-pass-1');
    await fill(user, screen.getByLabelText('New Password'), 'Newer-pass-2');
    await fill(user, screen.getByLabelText('Confirm New Password'), 'Newer-pass-2');
    await user.click(screen.getByRole('button', { name: 'Change Password' }));
    expect(await screen.findByText('The current password is wrong')).toBeTruthy();
    expect(screen.getByLabelText('Current Password').getAttribute('aria-invalid')).toBe('true');
  });
});

describe('delete account', { timeout: SCREEN_TEST_MS }, () => {
  async function fillReady(user: ReturnType<typeof userEvent.setup>, typed: string) {
    await fill(user, screen.getByLabelText('Type Ada@Example.test to confirm'), typed);
    await fill(user, screen.getByLabelText('Current Password'), 'secret');
    await user.click(screen.getByRole('checkbox'));
  }

  it('enables the button only for the account address, in any letter case', async () => {
    const user = userEvent.setup();
    fakeFetch(() => json(200, {}));
    renderPage('delete-account', <DeleteAccountPage />);
    await fillReady(user, 'ada@example.tes');
    expect(screen.getByRole('button', { name: 'Delete my account' })).toHaveProperty('disabled', true);
    await fill(user, screen.getByLabelText('Type Ada@Example.test to confirm'), 'T');
    expect(screen.getByRole('button', { name: 'Delete my account' })).toHaveProperty('disabled', false);
  });

  it('asks first, then lists the organizations only the user owns, without the general message', async () => {
    const user = userEvent.setup();
    const { sent } = fakeFetch(() => json(409, { success: false, message: 'Hand over first', data: { organizations: ['Northwind', 'Harbor'] } }));
    renderPage('delete-account', <DeleteAccountPage />);
    await fillReady(user, 'ada@example.test');
    await user.click(screen.getByRole('button', { name: 'Delete my account' }));
    expect(confirmState.getState()).toMatchObject({ open: true, title: 'Delete your account?', confirmText: 'Delete my account', destructive: true });
    await act(async () => confirmState.getState().resolve?.(true));
    expect(await screen.findByText('You are the only owner of these organizations:')).toBeTruthy();
    expect(screen.getByText(/nobody who can administer them/)).toBeTruthy();
    expect(screen.queryByText('Hand over first')).toBeNull();
    expect(body(sent[0])).toEqual({ confirm_email: 'ada@example.test', password: 'secret', acknowledged: true });
  });

  it('shows the closed view with the purge date', async () => {
    const user = userEvent.setup();
    fakeFetch(() => json(200, { success: true, data: { purge_after: '2027-01-30T12:00:00Z' } }));
    renderPage('delete-account', <DeleteAccountPage />);
    await fillReady(user, 'ada@example.test');
    await user.click(screen.getByRole('button', { name: 'Delete my account' }));
    await act(async () => confirmState.getState().resolve?.(true));
    expect(await screen.findByText('Your account has been closed')).toBeTruthy();
    expect(screen.getByText(/You have until .*2027 to change your mind/)).toBeTruthy();
  });
});
