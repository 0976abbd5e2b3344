import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { createMemoryRouter, RouterProvider, useLocation } from 'react-router';
import { Tooltip } from 'radix-ui';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getOrganization, getTokens } from '../session';
import { fakeFetch, json, type Sent } from '../session/testSupport';
import { setLanguage, waitForCatalogue } from '../shell/i18n';
import { SignUpPage } from './SignUpPage';
import { OtpPage } from './OtpPage';
import { ForgotPasswordPage } from './ForgotPasswordPage';
import { fill } from './testSupport';

// Whole screens driven through the user's events; slow when the machine is busy.
const SCREEN_TEST_MS = 20_000;

function Where() {
  const l = useLocation();
  return <p data-testid="where">{`${l.pathname}${l.search}`}</p>;
}

function renderAt(path: string, element: ReactElement) {
  const pathname = path.split('?')[0];
  const router = createMemoryRouter(
    [
      { path: pathname, element: <Tooltip.Provider>{element}</Tooltip.Provider> },
      { path: '*', element: <Where /> },
    ],
    { initialEntries: [path] },
  );
  return render(<RouterProvider router={router} />);
}

const path = (r: Sent) => new URL(r.url).pathname;
const COUNTRIES = [{ id: 'c-gb', name: 'Albion', phone_number_code: '+44', phone_digit_count: 10 }];
const ORG = { id: 'o1', name: 'Night Shift', nick_name: 'night', server_url: 'http://127.0.0.1:1', logo_url: '' };

beforeEach(() => {
  clearSession();
  setLanguage('en');
});
afterEach(() => vi.unstubAllGlobals());

describe('sign-up', { timeout: SCREEN_TEST_MS }, () => {
  function server(register: () => Response) {
    return fakeFetch((r) => {
      if (path(r) === '/api/country/validate_phone') return json(200, { data: COUNTRIES });
      if (path(r) === '/api/auth/register') return register();
      return json(404, {});
    });
  }

  async function fillValid(user: ReturnType<typeof userEvent.setup>) {
    await fill(user, screen.getByLabelText('First Name'), ' Ada ');
    await fill(user, screen.getByLabelText('Last Name'), 'Park');
    await fill(user, screen.getByLabelText('Username'), 'ada');
    await fill(user, screen.getByLabelText('Email'), 'ada@example.test');
    await fill(user, screen.getByLabelText('Password'), 'long enough');
    await fill(user, screen.getByLabelText('Confirm Password'), 'long enough');
    expect(screen.getByLabelText('country').textContent).toBe('Select a country...');
    await user.click(screen.getByLabelText('country'));
    await fill(user, screen.getByPlaceholderText('Search country...'), 'alb');
    await user.click(screen.getByRole('button', { name: /Albion/ }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText('country')));
    expect(screen.getByLabelText('country').textContent).toBe('Albion');
    await fill(user, screen.getByLabelText('Phone Number'), '7700900123');
  }

  it('clears earlier messages, sends the trimmed form with the prefixed number, and goes to sign-in', async () => {
    const user = userEvent.setup();
    const { sent } = server(() => json(201, { success: true, data: { user_id: 'u1' } }));
    renderAt('/signup', <SignUpPage />);
    await user.click(screen.getByRole('button', { name: 'Sign Up' }));
    expect(screen.getByText('please fill in all the fields.')).toBeTruthy();
    expect(screen.getByText('First name is required')).toBeTruthy();

    await fillValid(user);
    await user.click(screen.getByRole('button', { name: 'Sign Up' }));
    expect(await screen.findByText('Signup successful!')).toBeTruthy();
    expect(screen.queryByText('please fill in all the fields.')).toBeNull();
    expect(screen.queryByText('First name is required')).toBeNull();
    const body = JSON.parse(String(sent.find((r) => path(r) === '/api/auth/register')!.body));
    expect(body).toEqual({
      first_name: 'Ada',
      last_name: 'Park',
      username: 'ada',
      email: 'ada@example.test',
      password: 'long enough',
      country_id: 'c-gb',
      phone_number: '+447700900123',
      attribute_id: 'valid-attribute-uuid-from-db',
    });
    expect((await screen.findByTestId('where', {}, { timeout: 15_000 })).textContent).toBe('/login');
  });

  it.each([
    [
      'the message and errors joined',
      () => json(409, { success: false, message: 'This username is already taken', errors: 'username' }),
      'This username is already taken: username',
    ],
    ['a fixed text without them', () => new Response('oops', { status: 500, headers: { 'Content-Type': 'text/plain' } }), 'Something went wrong.'],
  ])('shows %s when refused', async (_name, answer, text) => {
    const user = userEvent.setup();
    server(answer);
    renderAt('/signup', <SignUpPage />);
    await fillValid(user);
    await user.click(screen.getByRole('button', { name: 'Sign Up' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
  });

  it.each([
    ['ar', 'كلمة السر', 'تأكيد كلمة السر'],
    ['fr', 'Password', 'Confirm Password'],
    ['ar-SA', 'Password', 'Confirm Password'],
  ])('with the stored language %s labels the passwords %s / %s', async (stored, password, confirm) => {
    await waitForCatalogue();
    localStorage.setItem('language', stored);
    server(() => json(500, {}));
    renderAt('/signup', <SignUpPage />);
    await act(() => waitForCatalogue());
    expect(await screen.findByLabelText(password)).toBeTruthy();
    expect(screen.getByLabelText(confirm)).toBeTruthy();
    expect(screen.getByText('Create Your Account')).toBeTruthy();
  });
});

describe('one-time code', { timeout: SCREEN_TEST_MS }, () => {
  const otpAt = (query: string) => renderAt(`/otp?${query}`, <OtpPage />);

  it('masks the address and refuses five digits without a request', async () => {
    const user = userEvent.setup();
    const { sent } = fakeFetch(() => json(200, {}));
    otpAt('email=abcde%40example.com&type=signup&user_id=u1');
    expect(screen.getByText('ab***@example.com')).toBeTruthy();
    await user.type(screen.getByLabelText('Digit 1'), '1x2345');
    expect(screen.getAllByRole('textbox').map((b) => (b as HTMLInputElement).value)).toEqual(['1', '2', '3', '4', '5', '']);
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(screen.getByRole('alert').textContent).toBe('Please enter complete OTP');
    expect(sent).toHaveLength(0);
  });

  it('keeps the digits and "Verify" usable after a refusal, then signs in and opens the first organization', async () => {
    const user = userEvent.setup();
    let tries = 0;
    const { sent } = fakeFetch((r) => {
      if (path(r) === '/api/auth/verify-otp') {
        tries += 1;
        return tries === 1
          ? json(400, { success: false, error: 'The code is invalid or has expired' })
          : json(200, { access_token: 'acc', refresh_token: 'ref' });
      }
      if (path(r).startsWith('/api/organization/app/')) return json(200, { data: [ORG] });
      return json(404, {});
    });
    otpAt('email=ab%40example.com&type=signup&user_id=u1');
    await fill(user, screen.getByLabelText('Digit 1'), '123456');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The code is invalid or has expired');
    expect(screen.getByRole('button', { name: 'Verify' })).toHaveProperty('disabled', false);
    expect((screen.getByLabelText('Digit 6') as HTMLInputElement).value).toBe('6');

    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect((await screen.findByTestId('where')).textContent).toBe('/night/dashboard');
    expect(getTokens()).toMatchObject({ accessToken: 'acc', refreshToken: 'ref' });
    expect(getOrganization('night')).toMatchObject({ id: 'o1' });
    expect(JSON.parse(String(sent[0].body))).toEqual({ user_id: 'u1', email: 'ab@example.com', otp: '123456', type: 'signup' });
  });

  it('opens organization creation when the directory is empty', async () => {
    const user = userEvent.setup();
    fakeFetch((r) => (path(r) === '/api/auth/verify-otp' ? json(200, { access_token: 'a', refresh_token: 'r' }) : json(200, { data: [] })));
    otpAt('email=ab%40example.com&type=signup');
    await fill(user, screen.getByLabelText('Digit 1'), '123456');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect((await screen.findByTestId('where')).textContent).toBe('/organization/create');
  });

  it('offers "Send OTP" for a login only while every box is empty, then counts down after sending', async () => {
    const user = userEvent.setup();
    const { sent } = fakeFetch(() => json(200, { message: 'We sent a new code' }));
    otpAt('email=ab%40example.com&type=login&user_id=u1');
    expect(screen.getByRole('button', { name: 'Send OTP' })).toBeTruthy();
    await user.type(screen.getByLabelText('Digit 1'), '1');
    expect(screen.getByRole('button', { name: 'Resend OTP' })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Resend OTP' }));
    expect(await screen.findByText('Resend OTP in 60s')).toBeTruthy();
    expect(JSON.parse(String(sent[0].body))).toEqual({ user_id: 'u1', purpose: 'signin' });
  });
});

describe('forgot password', { timeout: SCREEN_TEST_MS }, () => {
  it('goes on to the reset screen whatever the status', async () => {
    const user = userEvent.setup();
    fakeFetch(() => json(404, { success: false, message: 'No such account' }));
    renderAt('/forgot-password?email=ada%40example.test', <ForgotPasswordPage />);
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'ada@example.test');
    await user.click(screen.getByRole('button', { name: 'Send OTP' }));
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/reset-password?email=ada%40example.test'));
  });
});
