import { describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Button } from './Button';
import { LazyMenu, Menu, MenuItem } from './Menu';

function both(onOpen: () => void) {
  const items = (
    <>
      <MenuItem onSelect={onOpen}>Open</MenuItem>
      <MenuItem>Edit</MenuItem>
    </>
  );
  render(
    <>
      <Menu trigger={<Button aria-label="Eager">…</Button>}>{items}</Menu>
      <LazyMenu trigger={<Button aria-label="Lazy">…</Button>}>{items}</LazyMenu>
    </>,
  );
}

describe('LazyMenu', () => {
  it('shows a trigger with the closed menu attributes before it is used', () => {
    both(() => {});
    const eager = screen.getByRole('button', { name: 'Eager' });
    const lazy = screen.getByRole('button', { name: 'Lazy' });
    for (const name of ['aria-haspopup', 'aria-expanded', 'data-state', 'type']) expect(lazy.getAttribute(name)).toBe(eager.getAttribute(name));
  });

  it('opens on a click and runs the chosen item', async () => {
    const onOpen = vi.fn();
    both(onOpen);
    await userEvent.click(screen.getByRole('button', { name: 'Lazy' }));
    expect(screen.getByRole('button', { name: 'Lazy' }).getAttribute('aria-expanded')).toBe('true');
    await userEvent.click(screen.getByRole('menuitem', { name: 'Open' }));
    expect(onOpen).toHaveBeenCalledOnce();
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('keeps the focus when reached by Tab and opens from the keyboard on its first item', async () => {
    const onOpen = vi.fn();
    both(onOpen);
    await userEvent.tab();
    await userEvent.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Lazy' }));
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('menu')).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Open' }));
    await userEvent.keyboard('{Enter}');
    expect(onOpen).toHaveBeenCalledOnce();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Lazy' }));
  });
});
