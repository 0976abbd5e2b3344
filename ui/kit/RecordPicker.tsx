import { useState } from 'react';
import { Picker, PickerCheck, PickerOption, useSearchLoad } from './Picker';

/** What the picker needs of a record: an id. */
export interface PickedRecord {
  id: string;
}

export interface RecordPickerProps<T extends PickedRecord> {
  /** Accessible name of the trigger ("Organization", "Contact"). */
  label: string;
  id?: string;
  placeholder: string;
  searchPlaceholder: string;
  value: T | null;
  onChange: (record: T) => void;
  /** The text a record is shown by, in the list and on the trigger. */
  labelOf: (record: T) => string;
  /** Entries to show before the first search. */
  initial?: T[];
  /** Loads the entries for a search text (page 1). */
  load: (text: string, signal: AbortSignal) => Promise<T[]>;
  /** A record never offered (the record being viewed). */
  excludeId?: string;
}

/** A drop-down of records (contacts, organizations) with a search box that reloads on every keystroke. */
export function RecordPicker<T extends PickedRecord>({
  label,
  id,
  placeholder,
  searchPlaceholder,
  value,
  onChange,
  labelOf,
  initial,
  load,
  excludeId,
}: RecordPickerProps<T>) {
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
      chosen={value ? labelOf(value) : null}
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
          <span className="truncate">{labelOf(c)}</span>
        </PickerOption>
      ))}
    </Picker>
  );
}
