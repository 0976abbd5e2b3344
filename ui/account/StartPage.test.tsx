import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getTokens, setUser, storeTokens } from '../session';

const nav = vi.hoisted(() => ({ navigateTo: vi.fn(async (_to: string, _opts?: unknown) => undefined) }));
vi.mock('../shell/navigation', () => ({ navigateTo: nav.navigateTo, setRouter: () => undefined }));

import { initialsOf, StartPage } from './StartPage';

function show() {
  render(
    <MemoryRouter>
      <StartPage />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  clearSession();
  nav.navigateTo.mockClear();
});

afterEach(() => vi.unstubAllGlobals());

describe('the start page', () => {
  it.each([
    ['Dana Demo Smith', 'DD'],
    ['  dana ', 'D'],
    ['', '?'],
  ])('initials of %j are %j', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });

  it('shows the cached user at once and disables its buttons while the dashboard opens', async () => {
    storeTokens('acc', 'ref');
    setUser({ id: 'u1', first_name: 'Dana', last_name: 'Demo', username: 'demo', email: 'dana@tavrix.test' });
    let answerDirectory: (r: Response) => void = () => undefined;
    vi.stubGlobal(
      'fetch',
      vi.fn((input: string) => {
        if (new URL(input).pathname === '/api/auth/profile') return new Promise<Response>(() => undefined);
        return new Promise<Response>((resolve) => (answerDirectory = resolve));
      }),
    );
    show();
    expect(screen.getByText('Dana Demo')).toBeTruthy();
    expect(screen.getByText('DD')).toBeTruthy();
    expect(screen.getByTitle('dana@tavrix.test')).toBeTruthy();

    fireEvent.click(within(screen.getByRole('main')).getByRole('button', { name: 'Go to Dashboard' }));
    expect(screen.getByRole('button', { name: 'Please wait...' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Loading...' })).toHaveProperty('disabled', true);

    await act(async () =>
      answerDirectory(new Response(JSON.stringify({ data: [{ id: 'o1', name: 'Acme', nick_name: 'acme', server_url: 'x' }] }), { status: 200 })),
    );
    expect(nav.navigateTo).toHaveBeenCalledWith('/acme/dashboard');
    expect(screen.getAllByRole('button', { name: 'Go to Dashboard' })).toHaveLength(2);
  });

  it('turns signed out when the session cannot be renewed', async () => {
    storeTokens('acc', 'ref');
    // The profile answers 401 and the renewal is refused.
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{}', { status: 401 })),
    );
    show();
    expect(screen.getAllByRole('button', { name: 'Go to Dashboard' })).toHaveLength(2);
    expect(await screen.findByRole('button', { name: 'Sign In' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Get Started' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Get Started Now' })).toBeTruthy();
    expect(getTokens()).toBeNull();
  });
});
