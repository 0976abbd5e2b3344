import { describe, expect, it } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { askConfirm, ConfirmDialog } from './confirm';

describe('askConfirm', () => {
  it('shows the defaults and resolves true for the confirm button', async () => {
    render(<ConfirmDialog />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = askConfirm('');
    });
    expect(screen.getByRole('alertdialog', { name: 'Are you sure?' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    await expect(answer).resolves.toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it.each([
    ['the cancel button', async () => userEvent.click(screen.getByRole('button', { name: 'Keep' }))],
    ['Escape', async () => userEvent.keyboard('{Escape}')],
  ])('resolves false for %s', async (_how, close) => {
    render(<ConfirmDialog />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = askConfirm('Delete this role?', { title: 'Delete role', confirmText: 'Delete', cancelText: 'Keep', destructive: true });
    });
    expect(screen.getByText('Delete this role?')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Delete' }).className).toContain('bg-danger');
    await close();
    await expect(answer).resolves.toBe(false);
  });

  it('answers false to a request that a newer one replaces', async () => {
    render(<ConfirmDialog />);
    let first!: Promise<boolean>;
    let second!: Promise<boolean>;
    act(() => {
      first = askConfirm('First?');
    });
    act(() => {
      second = askConfirm('Second?');
    });
    await expect(first).resolves.toBe(false);
    expect(screen.getByText('Second?')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    await expect(second).resolves.toBe(true);
  });
});
