import { useEffect, useState } from 'react';
import { Picker, PickerOption, useSearchLoad } from '../../kit/Picker';
import { participants } from '../detail/detailService';
import { peopleOf, type Person } from './form';

export const personLabel = (p: Person) => (p.email ? `${p.name} (${p.email})` : p.name);

/** The assigned-agent choice: a search box over the assignable agents and a "— None —" entry. */
export function AssigneePicker({ nick, value, onChange }: { nick: string; value: Person | null; onChange: (p: Person | null) => void }) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const { rows, reload } = useSearchLoad(async (q, signal) => {
    const a = await participants.listAssignableAgents(nick, q, { signal });
    return a.success ? peopleOf(a.body.data, 'id') : [];
  }, 'assignable agents');

  // Loaded once on entry; opening and typing reload from their handlers.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(() => reload(''), [nick]);

  const choose = (p: Person | null) => {
    onChange(p);
    setOpen(false);
  };

  return (
    <Picker
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) {
          setText('');
          reload('');
        }
      }}
      label="Assigned Agent"
      chosen={value ? personLabel(value) : null}
      placeholder="Select agent"
      searchLabel="Search agent..."
      searchPlaceholder="Search agent..."
      search={text}
      onSearch={(q) => {
        setText(q);
        reload(q);
      }}
      listLabel="Assigned Agent"
    >
      <PickerOption selected={!value} onSelect={() => choose(null)}>
        — None —
      </PickerOption>
      {(rows ?? []).map((p) => (
        <PickerOption key={p.key} selected={value?.key === p.key} onSelect={() => choose(p)}>
          <span className="truncate">{personLabel(p)}</span>
        </PickerOption>
      ))}
    </Picker>
  );
}
