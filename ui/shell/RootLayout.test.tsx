import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, record, type FakeHost } from './update/fakeHost';
import { RootLayout } from './RootLayout';

let host: FakeHost | undefined;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  // Unmount while the host is still there, so the layout's listeners are removed through it.
  cleanup();
  host?.remove();
  host = undefined;
  vi.useRealTimers();
});

function renderRoot() {
  const router = createMemoryRouter([{ path: '/', element: <RootLayout />, children: [{ index: true, element: <h1>Start</h1> }] }]);
  render(<RouterProvider router={router} />);
}

describe('RootLayout', () => {
  it('offers a newer release above the screen 8 seconds after start inside the desktop host', async () => {
    host = installFakeHost({
      'plugin:updater|check': () => record('0.1.21'),
      'plugin:event|listen': () => 1,
      'plugin:event|unlisten': () => null,
      'plugin:deep-link|get_current': () => null,
    });
    renderRoot();
    expect(screen.getByRole('heading', { name: 'Start' })).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(8_000);
    });
    // The offer's code loads when the check is due.
    await vi.waitFor(() => expect(screen.getByRole('status').textContent).toContain('Tavrix 0.1.21 is available'));
    expect(host.commands()).toContain('plugin:updater|check');
  });

  it('never asks for updates in a browser', async () => {
    renderRoot();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(8_000);
    });
    expect(screen.queryByText(/is available/)).toBeNull();
  });
});
