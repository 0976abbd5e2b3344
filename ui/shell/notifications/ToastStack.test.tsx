import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pushToast, showToast } from './centre';
import { announce, useNotificationCentre } from './store';
import { enterWorkspace, fakeTenant, NICK } from './testing';
import { ToastStack } from './ToastStack';

let assign: ReturnType<typeof vi.fn>;

beforeEach(() => {
  enterWorkspace();
  fakeTenant();
  assign = vi.fn();
  vi.stubGlobal('location', { ...window.location, pathname: `/${NICK}/dashboard`, assign });
});
afterEach(() => vi.unstubAllGlobals());

describe('the toast stack', () => {
  it('speaks an announcement in its polite region, the latest only, and lets it go after a while', () => {
    vi.useFakeTimers();
    try {
      const { container } = render(<ToastStack />);
      const region = container.querySelector('[aria-live="polite"]')!;
      act(() => {
        announce('Message sent');
        announce('New message from Cy');
      });
      expect(region.textContent).toBe('New message from Cy');
      act(() => {
        vi.advanceTimersByTime(7000);
      });
      expect(region.textContent).toBe('');
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows title and body; the close button only removes the toast', () => {
    render(<ToastStack />);
    act(() => {
      pushToast('T-1 assigned to you', 'VPN · by Cy', 'info', 't1');
    });
    expect(screen.getByText('VPN · by Cy')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByText('T-1 assigned to you')).toBeNull();
    expect(assign).not.toHaveBeenCalled();
    // The list entry stays.
    expect(useNotificationCentre.getState().notifications).toHaveLength(1);
  });

  it('opens the ticket of a toast as a full page load, by click or by Enter', () => {
    render(<ToastStack />);
    act(() => {
      pushToast('⚠ SLA Breached', 'T-4: response SLA exceeded', 'error', 't4');
    });
    const toast = screen.getByRole('alert');
    fireEvent.click(toast);
    fireEvent.keyDown(toast, { key: 'Enter' });
    expect(assign.mock.calls).toEqual([[`/${NICK}/tickets/t4`], [`/${NICK}/tickets/t4`]]);
  });

  it('makes a toast without a ticket inert', () => {
    render(<ToastStack />);
    act(() => {
      showToast('Could not change your check-in', 'error');
    });
    const toast = screen.getByRole('alert');
    expect(toast.getAttribute('tabindex')).toBeNull();
    fireEvent.click(toast);
    expect(assign).not.toHaveBeenCalled();
  });
});
