import { useState } from 'react';
import { Picker, PickerCheck, PickerOption, useSearchLoad } from '../kit/Picker';
import { pickerLabel, type Contact } from './contact';

export interface RecordPickerProps {
  /** Accessible name of the trigger ("Organization", "Contact"). */
  label: string;
  id?: string;
  placeholder: string;
  searchPlaceholder: string;
  value: Contact | null;
  onChange: (record: Contact) => void;
  /** Entries to show before the first search. */
  initial?: Contact[];
  /** Loads the entries for a search text (page 1). */
  load: (text: string, signal: AbortSignal) => Promise<Contact[]>;
  /** A record never offered (the record being viewed). */
  excludeId?: string;
}

/** A drop-down of contact records with a search box that reloads on every keystroke. */
export function RecordPicker({ label, id, placeholder, searchPlaceholder, value, onChange, initial, load, excludeId }: RecordPickerProps) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const { rows, loading, reload } = useSearchLoad(load, 'records');

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (next) {
      setText('');
      reload('');
    }
  };

  const entries = (rows ?? initial ?? []).filter((c) => c.id && c.id !== excludeId);

  return (
    <Picker
      open={open}
      onOpenChange={onOpenChange}
      id={id}
      label={label}
      chosen={value ? pickerLabel(value) : null}
      placeholder={placeholder}
      searchLabel={searchPlaceholder}
      searchPlaceholder={searchPlaceholder}
      search={text}
      onSearch={(q) => {
        setText(q);
        reload(q);
      }}
      listLabel={label}
      empty={entries.length === 0 ? (loading ? 'Loading…' : 'No results found') : null}
    >
      {entries.map((c) => (
        <PickerOption
          key={c.id}
          selected={value?.id === c.id}
          onSelect={() => {
            onChange(c);
            setOpen(false);
          }}
        >
          <PickerCheck on={value?.id === c.id} />
          <span className="truncate">{pickerLabel(c)}</span>
        </PickerOption>
      ))}
    </Picker>
  );
}
