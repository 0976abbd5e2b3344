import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Picker, PickerOption, useSearchLoad } from './Picker';

/** A picker whose entries load for the search text, as the record and agent pickers use it. */
function Loading({ load, onPick }: { load: (text: string, signal: AbortSignal) => Promise<string[]>; onPick: (name: string) => void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const { rows, loading, reload } = useSearchLoad(load, 'names');
  const entries = rows ?? [];
  return (
    <Picker
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) reload('');
      }}
      label="Name"
      chosen={null}
      placeholder="Pick a name"
      searchLabel="Search names"
      searchPlaceholder="Search names"
      search={text}
      onSearch={(q) => {
        setText(q);
        reload(q);
      }}
      listLabel="Names"
      empty={entries.length === 0 ? (loading ? 'Loading…' : 'No results found') : null}
    >
      {entries.map((n) => (
        <PickerOption key={n} selected={false} onSelect={() => onPick(n)}>
          {n}
        </PickerOption>
      ))}
    </Picker>
  );
}

const NAMES = ['Ann', 'Bob', 'Cleo'];

describe('Picker', () => {
  it('takes what is typed at once after opening from the keyboard: no key goes to the trigger', async () => {
    const user = userEvent.setup();
    render(<Loading load={async (q) => NAMES.filter((n) => n.toLowerCase().includes(q.toLowerCase()))} onPick={() => {}} />);
    screen.getByRole('button', { name: 'Name' }).focus();
    await user.keyboard('{Enter}cle');
    expect((screen.getByRole('searchbox', { name: 'Search names' }) as HTMLInputElement).value).toBe('cle');
  });

  it('leaves the focus on an entry reached before the search box is known to hold it', async () => {
    const user = userEvent.setup();
    render(<Loading load={async () => NAMES} onPick={() => {}} />);
    screen.getByRole('button', { name: 'Name' }).focus();
    await user.keyboard('{Enter}{ArrowDown}');
    await new Promise((r) => setTimeout(r, 200));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Ann' }));
  });

  it('focuses the search on opening; the arrows walk the entries and go back up to the search', async () => {
    const user = userEvent.setup();
    const onPick = vi.fn();
    render(<Loading load={async (q) => NAMES.filter((n) => n.toLowerCase().includes(q.toLowerCase()))} onPick={onPick} />);
    await user.click(screen.getByRole('button', { name: 'Name' }));
    const search = screen.getByRole('searchbox', { name: 'Search names' });
    await waitFor(() => expect(document.activeElement).toBe(search));
    await screen.findByRole('button', { name: 'Cleo' });
    await user.keyboard('{ArrowDown}{ArrowDown}{ArrowDown}{ArrowDown}');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cleo' }));
    await user.keyboard('{ArrowUp}{ArrowUp}{ArrowUp}');
    expect(document.activeElement).toBe(search);
    await user.keyboard('{ArrowDown}{Enter}');
    expect(onPick).toHaveBeenCalledWith('Ann');
  });

  it('keeps only the answer to the latest text, and says when nothing matched', async () => {
    const user = userEvent.setup();
    const answers: Record<string, (rows: string[]) => void> = {};
    const signals: Record<string, AbortSignal> = {};
    const load = (q: string, signal: AbortSignal) =>
      new Promise<string[]>((resolve) => {
        answers[q] = resolve;
        signals[q] = signal;
      });
    render(<Loading load={load} onPick={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Name' }));
    expect(screen.getByRole('listbox', { name: 'Names' }).textContent).toBe('Loading…');
    await user.type(screen.getByRole('searchbox', { name: 'Search names' }), 'b');
    expect(signals['']?.aborted).toBe(true);
    await act(async () => answers['']!(NAMES));
    expect(screen.queryByRole('button', { name: 'Ann' })).toBeNull();
    await act(async () => answers.b!([]));
    expect(screen.getByRole('listbox', { name: 'Names' }).textContent).toBe('No results found');
  });
});
