import { useEffect, useRef, type ReactNode } from 'react';
import MapPin from 'lucide-react/icons/map-pin';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import type { AttributeLabel } from '../contact';
import {
  chooseAddressCountry,
  choosePhoneCountry,
  findOption,
  labelText,
  removeRow,
  setPrimary,
  type AddressRow,
  type Country,
  type EmailRow,
  type LabelOption,
  type PhoneRow,
} from './contactForm';

/** The create form and the edit form word their sections differently. */
export type FormVariant = 'create' | 'edit';

export const ROW_TEXTS = {
  create: {
    phones: ['Add multiple numbers, mark one as primary', 'Add'],
    emails: ['Add multiple emails, choose a primary one', 'Add'],
    addresses: ['Add multiple addresses', 'Add'],
    primaryPhone: 'Primary',
    primaryEmail: 'Primary',
    mapTitle: 'Select Location on Map',
    mapHint: 'Click on the map to select coordinates',
  },
  edit: {
    phones: ['Add multiple numbers and mark one as primary.', '+ Add Phone'],
    emails: ['Add multiple emails and choose a primary one.', '+ Add Email'],
    addresses: ['Add multiple addresses. Use 📍 above to add at top.', '+ Add Address'],
    primaryPhone: 'Set primary phone',
    primaryEmail: 'Set primary email',
    mapTitle: 'Select location on map',
    mapHint: 'Click on the map to select latitude & longitude.',
  },
} as const;

export const boxClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus disabled:opacity-60';

export function Section({
  title,
  hint,
  addText,
  addName,
  onAdd,
  children,
}: {
  title: string;
  hint: string;
  addText: string;
  addName: string;
  onAdd: () => void;
  children: ReactNode;
}) {
  return (
    <section aria-label={title} className="space-y-3 rounded-lg border border-line p-4">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="font-semibold">{title}</h2>
          <p className="text-sm text-fg-muted">{hint}</p>
        </div>
        <Button size="sm" onClick={onAdd} aria-label={addName}>
          {addText.startsWith('+') ? null : <Plus aria-hidden="true" size={14} />}
          {addText}
        </Button>
      </div>
      {children}
    </section>
  );
}

function LabelSelect({
  name,
  label,
  options,
  onChoose,
}: {
  name: string;
  label: AttributeLabel | '';
  options: LabelOption[];
  onChoose: (o: LabelOption) => void;
}) {
  const match = findOption(label, options);
  const own = match ? '' : labelText(label, options);
  return (
    <select
      aria-label={name}
      className={cx(boxClass, 'sm:w-36')}
      value={match ? match.id || match.label : own ? '__own__' : ''}
      onChange={(e) => {
        const o = options.find((x) => (x.id || x.label) === e.target.value);
        if (o) onChoose(o);
      }}
    >
      {match || own ? null : <option value="">Label</option>}
      {own ? <option value="__own__">{own}</option> : null}
      {options.map((o) => (
        <option key={o.id || o.label} value={o.id || o.label}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

function CountrySelect({
  name,
  value,
  countries,
  variant,
  onChoose,
  className,
  dialling,
}: {
  name: string;
  value: string;
  countries: Country[];
  variant: FormVariant;
  onChoose: (c: Country | undefined) => void;
  className?: string;
  dialling?: boolean;
}) {
  return (
    <select aria-label={name} className={cx(boxClass, className)} value={value} onChange={(e) => onChoose(countries.find((c) => c.id === e.target.value))}>
      {countries.length === 0 && variant === 'edit' ? <option value="">No countries</option> : <option value="">Country</option>}
      {countries.map((c) => (
        <option key={c.id} value={c.id}>
          {dialling ? `${c.name} (${c.phone_number_code})` : c.name}
        </option>
      ))}
    </select>
  );
}

function RemoveButton({ variant, name, onClick }: { variant: FormVariant; name: string; onClick: () => void }) {
  return (
    <Button size="icon" variant="ghost" aria-label={name} onClick={onClick} className="text-red-600 dark:text-red-400">
      {variant === 'edit' ? <X aria-hidden="true" size={16} /> : <Trash2 aria-hidden="true" size={16} />}
    </Button>
  );
}

function PrimaryRadio({ group, text, name, checked, onChoose }: { group: string; text: string; name: string; checked: boolean; onChoose: () => void }) {
  return (
    <label className="inline-flex h-10 shrink-0 items-center gap-2 text-sm">
      <input type="radio" name={group} aria-label={name} checked={checked} onChange={onChoose} className="h-4 w-4 accent-violet-600" />
      {text === 'Primary' ? <span>Primary</span> : null}
    </label>
  );
}

interface RowsProps<R> {
  variant: FormVariant;
  rows: R[];
  options: LabelOption[];
  onRows: (change: (rows: R[]) => R[]) => void;
  onAdd: () => void;
}

const patch = <R extends { key: number }>(rows: R[], key: number, change: Partial<R> | ((r: R) => R)) =>
  rows.map((r) => (r.key === key ? (typeof change === 'function' ? change(r) : { ...r, ...change }) : r));

export function PhoneRows({
  variant,
  rows,
  options,
  countries,
  onRows,
  onAdd,
  onFormat,
  group,
}: RowsProps<PhoneRow> & { countries: Country[]; onFormat: (key: number) => void; group: string }) {
  const t = ROW_TEXTS[variant];
  // Enter in a number adds a row and moves on to it (leaving the box formats the number).
  const list = useRef<HTMLDivElement>(null);
  const moveOn = useRef(false);
  useEffect(() => {
    if (!moveOn.current) return;
    moveOn.current = false;
    list.current?.querySelector<HTMLInputElement>(`input[aria-label="Phone ${rows.length} number"]`)?.focus();
  }, [rows.length]);
  return (
    <Section title="Phone Numbers" hint={t.phones[0]} addText={t.phones[1]} addName="Add phone number" onAdd={onAdd}>
      <div ref={list} className="space-y-3">
        {rows.map((r, i) => (
          <div key={r.key} className="flex flex-col gap-2 sm:flex-row sm:items-center">
            <PrimaryRadio
              group={group}
              text={t.primaryPhone}
              name={`${t.primaryPhone} ${i + 1}`}
              checked={r.is_primary}
              onChoose={() => onRows((rs) => setPrimary(rs, i))}
            />
            <LabelSelect
              name={`Phone ${i + 1} label`}
              label={r.label}
              options={options}
              onChoose={(o) => onRows((rs) => patch(rs, r.key, { attribute_id: o.id || r.attribute_id, label: o.id || o.label }))}
            />
            <CountrySelect
              dialling
              name={`Phone ${i + 1} country`}
              className="sm:w-48"
              value={r.country_id}
              countries={countries}
              variant={variant}
              onChoose={(c) => {
                onRows((rs) => patch(rs, r.key, (x) => choosePhoneCountry(x, c)));
                // Typing in the box afterwards goes after the prefix it now holds.
                setTimeout(() => {
                  const box = list.current?.querySelector<HTMLInputElement>(`input[aria-label="Phone ${i + 1} number"]`);
                  if (box && document.activeElement !== box) box.setSelectionRange(box.value.length, box.value.length);
                }, 0);
              }}
            />
            <Input
              aria-label={`Phone ${i + 1} number`}
              type="tel"
              className="min-w-0"
              placeholder="Phone number"
              value={r.number}
              onChange={(e) => onRows((rs) => patch(rs, r.key, { number: e.target.value }))}
              onBlur={() => onFormat(r.key)}
              onFocus={(e) => {
                // A box holding only the country's prefix is for typing on after it, not over it.
                const el = e.currentTarget;
                const code = countries.find((c) => c.id === r.country_id)?.phone_number_code;
                if (!code || el.value !== code) return;
                const end = () => el.setSelectionRange(el.value.length, el.value.length);
                end();
                setTimeout(end, 0);
              }}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  moveOn.current = true;
                  onAdd();
                }
              }}
            />
            {rows.length > 1 ? <RemoveButton variant={variant} name={`Remove phone ${i + 1}`} onClick={() => onRows((rs) => removeRow(rs, i))} /> : null}
          </div>
        ))}
      </div>
    </Section>
  );
}

export function EmailRows({ variant, rows, options, onRows, onAdd, group }: RowsProps<EmailRow> & { group: string }) {
  const t = ROW_TEXTS[variant];
  return (
    <Section title="Emails" hint={t.emails[0]} addText={t.emails[1]} addName="Add email" onAdd={onAdd}>
      {rows.map((r, i) => (
        <div key={r.key} className="flex flex-col gap-2 sm:flex-row sm:items-center">
          <PrimaryRadio
            group={group}
            text={t.primaryEmail}
            name={`${t.primaryEmail} ${i + 1}`}
            checked={r.is_primary}
            onChoose={() => onRows((rs) => setPrimary(rs, i))}
          />
          <LabelSelect
            name={`Email ${i + 1} label`}
            label={r.label}
            options={options}
            onChoose={(o) => onRows((rs) => patch(rs, r.key, { attribute_id: o.id || r.attribute_id, label: o.id || o.label }))}
          />
          <Input
            aria-label={`Email ${i + 1}`}
            className="min-w-0"
            type="email"
            placeholder="name@example.com"
            value={r.email}
            onChange={(e) => onRows((rs) => patch(rs, r.key, { email: e.target.value }))}
          />
          {rows.length > 1 ? <RemoveButton variant={variant} name={`Remove email ${i + 1}`} onClick={() => onRows((rs) => removeRow(rs, i))} /> : null}
        </div>
      ))}
    </Section>
  );
}

export function AddressRows({
  variant,
  rows,
  options,
  countries,
  onRows,
  onAdd,
  onMap,
}: RowsProps<AddressRow> & { countries: Country[]; onMap?: (key: number) => void }) {
  const t = ROW_TEXTS[variant];
  const box = (r: AddressRow, i: number, field: keyof AddressRow & string, placeholder: string, name: string) => (
    <Input
      aria-label={`Address ${i + 1} ${name}`}
      placeholder={placeholder}
      value={String(r[field])}
      onChange={(e) => onRows((rs) => patch(rs, r.key, { [field]: e.target.value } as Partial<AddressRow>))}
    />
  );
  return (
    <Section title="Addresses" hint={t.addresses[0]} addText={t.addresses[1]} addName="Add address" onAdd={onAdd}>
      {rows.map((r, i) => (
        <div key={r.key} className="space-y-2 rounded-md bg-slate-50 p-3 dark:bg-slate-800/60">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="mr-auto text-sm font-medium">Address #{i + 1}</h3>
            <LabelSelect
              name={`Address ${i + 1} label`}
              label={r.label}
              options={options}
              onChoose={(o) => onRows((rs) => patch(rs, r.key, { attribute_id: o.id || r.attribute_id, label: o.id || o.label }))}
            />
            <CountrySelect
              name={`Address ${i + 1} country`}
              className="sm:w-48"
              value={r.country_id}
              countries={countries}
              variant={variant}
              onChoose={(c) => onRows((rs) => patch(rs, r.key, (x) => chooseAddressCountry(x, c)))}
            />
            {onMap ? (
              <Button size="md" aria-label={`Map for address ${i + 1}`} onClick={() => onMap(r.key)}>
                <MapPin aria-hidden="true" size={16} />
                Map
              </Button>
            ) : null}
            {rows.length > 1 ? (
              <RemoveButton variant={variant} name={`Remove address ${i + 1}`} onClick={() => onRows((rs) => rs.filter((x) => x.key !== r.key))} />
            ) : null}
          </div>
          <div className="grid gap-2 sm:grid-cols-2">
            {box(r, i, 'line1', 'Line 1', 'line 1')}
            {box(r, i, 'line2', 'Line 2 (optional)', 'line 2')}
            {box(r, i, 'city', 'City', 'city')}
            {box(r, i, 'region', r.region_label, 'region')}
            {box(r, i, 'postal_code', r.postal_label, 'postal code')}
            <div className="grid grid-cols-2 gap-2">
              {box(r, i, 'latitude', 'Latitude', 'latitude')}
              {box(r, i, 'longitude', 'Longitude', 'longitude')}
            </div>
          </div>
        </div>
      ))}
    </Section>
  );
}
