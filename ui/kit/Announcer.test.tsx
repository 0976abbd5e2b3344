import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { Announcer, announce } from './Announcer';
import { pushToast } from '../shell/notifications/centre';

describe('the live region', () => {
  it('speaks each announcement, a repeated one as a new node, and ignores blank ones', () => {
    render(<Announcer />);
    const region = screen.getByRole('status');
    expect(region.getAttribute('aria-live')).toBe('polite');
    act(() => announce('Sent'));
    const first = region.firstElementChild;
    expect(region.textContent).toBe('Sent');
    act(() => announce('Sent'));
    expect(region.firstElementChild).not.toBe(first);
    act(() => announce('  '));
    expect(region.textContent).toBe('Sent');
  });

  // An error toast is an alert of its own, so the region leaves it alone.
  it.each([
    ['info', 'Ticket assigned. NW-12'],
    ['error', 'Before'],
  ] as const)('a %s toast is spoken by the region as %j', (type, said) => {
    render(<Announcer />);
    act(() => announce('Before'));
    act(() => {
      pushToast('Ticket assigned', 'NW-12', type);
    });
    expect(screen.getByRole('status').textContent).toBe(said);
  });
});
