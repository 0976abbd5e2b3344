import { describe, expect, it } from 'vitest';
import { act, render, screen, within } from '@testing-library/react';
import { registerActions } from './registry';
import { ShortcutsDialog } from './ShortcutsDialog';

describe('the shortcuts dialog', () => {
  it('lists every key of the registry by where it works, bound here or not, and follows new bindings', () => {
    render(<ShortcutsDialog open onOpenChange={() => {}} />);
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    const groups = within(dialog)
      .getAllByRole('region')
      .map((r) => r.getAttribute('aria-label'));
    expect(groups).toEqual(['Everywhere', 'Ticket list', 'In a ticket']);
    const next = within(within(dialog).getByRole('region', { name: 'Ticket list' }))
      .getByText('Next ticket')
      .closest('li')!;
    expect([...next.querySelectorAll('kbd')].map((k) => k.textContent)).toEqual(['J', '↓']);
    expect(within(dialog).getByRole('region', { name: 'Everywhere' }).textContent).toContain('Ctrl+K');
    let off = () => {};
    act(() => {
      off = registerActions([{ id: 'x.keyed', title: 'Keyed later', keywords: [], path: '', keys: ['x'] }]);
    });
    expect(within(dialog).getByRole('region', { name: 'Everywhere' }).textContent).toContain('Keyed later');
    act(() => off());
    expect(within(dialog).queryByText('Keyed later')).toBeNull();
  });
});
