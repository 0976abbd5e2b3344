import { useMemo, useState } from 'react';
import { Picker, PickerCheck, PickerOption } from '../kit/Picker';
import type { PhoneCountry } from './accountApi';

/** A searchable list of countries; choosing one closes the list and returns focus to its trigger. */
export function CountryPicker({
  id,
  countries,
  value,
  onChange,
}: {
  id: string;
  countries: PhoneCountry[];
  value: PhoneCountry | undefined;
  onChange: (country: PhoneCountry) => void;
}) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const shown = useMemo(() => {
    const q = text.trim().toLowerCase();
    return q ? countries.filter((c) => c.name.toLowerCase().includes(q) || c.phone_number_code.includes(q)) : countries;
  }, [countries, text]);

  const choose = (country: PhoneCountry) => {
    onChange(country);
    setOpen(false);
    setText('');
  };

  return (
    <Picker
      open={open}
      onOpenChange={setOpen}
      id={id}
      chosen={value ? value.name : null}
      placeholder="Select a country..."
      searchLabel="Search country"
      searchPlaceholder="Search country..."
      search={text}
      onSearch={setText}
      listLabel="Countries"
      empty={shown.length === 0 ? 'No country found.' : null}
    >
      {shown.map((c) => (
        <PickerOption key={c.id} selected={c.id === value?.id} onSelect={() => choose(c)} className="justify-between">
          <span>{c.name}</span>
          <span className="flex items-center gap-2 text-fg-muted">
            {c.phone_number_code}
            <PickerCheck on={c.id === value?.id} />
          </span>
        </PickerOption>
      ))}
    </Picker>
  );
}
