import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Button } from './Button';
import { Dialog, Sheet } from './Dialog';
import { Menu, MenuItem } from './Menu';

// Dialogs here are opened by state, not by a trigger of their own, so where focus goes on closing
// must not depend on one.
function Opened({ kind, from }: { kind: 'dialog' | 'sheet'; from: 'button' | 'menu' }) {
  const [open, setOpen] = useState(false);
  const Frame = kind === 'dialog' ? Dialog : Sheet;
  return (
    <>
      <Button>Before</Button>
      {from === 'button' ? (
        <Button onClick={() => setOpen(true)}>Opener</Button>
      ) : (
        <Menu trigger={<Button>Opener</Button>}>
          <MenuItem onSelect={() => setOpen(true)}>Open it</MenuItem>
        </Menu>
      )}
      <Frame open={open} onOpenChange={setOpen} title="Frame">
        <Button onClick={() => setOpen(false)}>Done</Button>
      </Frame>
    </>
  );
}

describe('closing a dialog returns focus to what opened it', () => {
  for (const kind of ['dialog', 'sheet'] as const)
    for (const from of ['button', 'menu'] as const)
      for (const close of ['Escape', 'Done', 'Close'] as const)
        it(`${kind} opened from a ${from}, closed by ${close}`, async () => {
          const user = userEvent.setup();
          render(<Opened kind={kind} from={from} />);
          const opener = screen.getByRole('button', { name: 'Opener' });
          opener.focus();
          await user.keyboard('{Enter}');
          if (from === 'menu') await user.keyboard('{Enter}');
          expect(await screen.findByRole('dialog')).toBeTruthy();
          if (close === 'Escape') await user.keyboard('{Escape}');
          else await user.click(screen.getByRole('button', { name: close }));
          expect(screen.queryByRole('dialog')).toBeNull();
          expect(document.activeElement).toBe(opener);
        });
});
