// The working copy of a contact record in the create and edit forms: repeatable phone,
// e-mail and address rows with their labels, the label options and countries that
// drive them, and the request body built from them.
import type { AttributeLabel, Contact } from '../contact';
import { optionalText } from '../../session';

export const TITLES = ['Mr.', 'Mrs.', 'Ms.', 'Miss', 'Dr.', 'Prof.', 'Mx.'] as const;

/** Attribute kinds whose attributes the forms read. */
export const LABEL_KINDS = { email: 0, phone: 1, address: 2, paymentTerms: 5 } as const;
export type LabelKind = (typeof LABEL_KINDS)[keyof typeof LABEL_KINDS];

/** The ids rows carry until a kind's attributes arrive. */
export const FIXED_DEFAULT_IDS = {
  email: '37e32dbd-0769-44c6-8a70-818f94c0daa9',
  phone: 'd019d7f3-c5ae-4d85-8ed1-223a6087ffea',
  address: 'fc66be9d-9756-410a-b012-4b7e7c9d5c44',
} as const;

export const DEFAULT_REGION_LABEL = 'Region / State';
export const DEFAULT_POSTAL_LABEL = 'Postal code';

export interface LabelOption {
  id: string;
  label: string;
}

export interface LabelOptions {
  /** The kind's default attribute; undefined until (or unless) the kind loaded. */
  defaultId?: string;
  options: LabelOption[];
}

export interface Country {
  id: string;
  name: string;
  phone_number_code: string;
  phone_digit_count?: number;
  region_label: string;
  postal_label: string;
}

interface RowBase {
  /** Local key for rendering; never sent. */
  key: number;
  attribute_id: string;
  /** An option's id or text, or a label object loaded with the record. */
  label: AttributeLabel | '';
}

export interface PhoneRow extends RowBase {
  country_id: string;
  number: string;
  is_primary: boolean;
}

export interface EmailRow extends RowBase {
  email: string;
  is_primary: boolean;
}

export interface AddressRow extends RowBase {
  line1: string;
  line2: string;
  city: string;
  region: string;
  postal_code: string;
  country_id: string;
  latitude: string;
  longitude: string;
  region_label: string;
  postal_label: string;
}

export interface ContactFormState {
  title: string;
  first_name: string;
  last_name: string;
  company_name: string;
  code: string;
  phones: PhoneRow[];
  emails: EmailRow[];
  addresses: AddressRow[];
  // Kept as loaded by the edit form and sent back unchanged.
  type: number;
  display_name: string;
  entry_status: number;
  credit_limit: number | '';
  default_discount_percentage: number | '';
  tax_number: string;
  place_of_supply: string;
  currency_id: string;
  payment_terms_id: string;
  /** The saved logo (customer organizations). */
  logo_url: string;
}

type Raw = Record<string, unknown>;
const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);

let nextKey = 1;
const key = () => nextKey++;

export function newPhone(attributeId: string = FIXED_DEFAULT_IDS.phone, label: string = '', primary = false): PhoneRow {
  return { key: key(), attribute_id: attributeId, label, country_id: '', number: '', is_primary: primary };
}

export function newEmail(attributeId: string = FIXED_DEFAULT_IDS.email, label: string = '', primary = false): EmailRow {
  return { key: key(), attribute_id: attributeId, label, email: '', is_primary: primary };
}

export function newAddress(
  attributeId: string = FIXED_DEFAULT_IDS.address,
  label: string = '',
  captions?: Pick<AddressRow, 'region_label' | 'postal_label'>,
): AddressRow {
  return {
    key: key(),
    attribute_id: attributeId,
    label,
    line1: '',
    line2: '',
    city: '',
    region: '',
    postal_code: '',
    country_id: '',
    latitude: '',
    longitude: '',
    region_label: captions?.region_label ?? DEFAULT_REGION_LABEL,
    postal_label: captions?.postal_label ?? DEFAULT_POSTAL_LABEL,
  };
}

/** A new form: one row of each kind, the first phone and e-mail primary. */
export function emptyForm(): ContactFormState {
  return {
    title: 'Mr.',
    first_name: '',
    last_name: '',
    company_name: '',
    code: '',
    phones: [newPhone(undefined, '', true)],
    emails: [newEmail(undefined, '', true)],
    addresses: [newAddress()],
    type: 0,
    display_name: '',
    entry_status: 0,
    credit_limit: 0,
    default_discount_percentage: 0,
    tax_number: '',
    place_of_supply: '',
    currency_id: '',
    payment_terms_id: '',
    logo_url: '',
  };
}

const VALUE_LISTS = ['values', 'items', 'options', 'attribute_values', 'values_list', 'valuesArray'];

/**
 * Label options from "/api/attribute/type": a list of attributes (the first is the default),
 * or one attribute whose values are the options.
 */
export function readLabelOptions(body: unknown): LabelOptions {
  const data = isObject(body) ? body.data : undefined;
  if (Array.isArray(data)) {
    const options = data.filter(isObject).map((a) => ({ id: optionalText(a.id) ?? '', label: optionalText(a.name) ?? optionalText(a.label) ?? '' }));
    return { defaultId: options[0]?.id || undefined, options };
  }
  if (!isObject(data)) return { options: [] };
  const list = VALUE_LISTS.map((k) => data[k]).find((v) => v !== undefined);
  const options = (Array.isArray(list) ? list : []).flatMap((v): LabelOption[] => {
    if (typeof v === 'string') return [{ id: v, label: v }];
    if (!isObject(v)) return [];
    return [
      {
        id: optionalText(v.id) ?? optionalText(v.value) ?? optionalText(v.key) ?? '',
        label: optionalText(v.label) ?? optionalText(v.name) ?? optionalText(v.value) ?? optionalText(v.key) ?? '',
      },
    ];
  });
  return { defaultId: optionalText(data.id), options };
}

export function readCountries(body: unknown): Country[] {
  const data = isObject(body) ? body.data : undefined;
  return (Array.isArray(data) ? data : []).filter(isObject).map((c) => ({
    id: optionalText(c.id) ?? '',
    name: optionalText(c.name) ?? '',
    phone_number_code: optionalText(c.phone_number_code) ?? '',
    phone_digit_count: typeof c.phone_digit_count === 'number' ? c.phone_digit_count : undefined,
    region_label: optionalText(c.region_label) || optionalText(c.region_type) || DEFAULT_REGION_LABEL,
    postal_label: optionalText(c.postal_label) || optionalText(c.postal_code_label) || DEFAULT_POSTAL_LABEL,
  }));
}

/** The option a row's label names, by id or by text. */
export function findOption(label: AttributeLabel | '' | undefined, options: LabelOption[]): LabelOption | undefined {
  if (label === undefined || label === '') return undefined;
  if (typeof label === 'string') return options.find((o) => o.id === label || o.label === label);
  return options.find((o) => (label.id !== undefined && o.id === label.id) || (label.name !== undefined && o.label === label.name));
}

/** The text a label shows: its option's text, else its own text. */
export function labelText(label: AttributeLabel | '' | undefined, options: LabelOption[]): string {
  const o = findOption(label, options);
  if (o) return o.label;
  if (typeof label === 'string') return label;
  return label?.name ?? '';
}

const firstLabel = (o: LabelOptions) => (o.options[0] ? o.options[0].id || o.options[0].label : '');

/**
 * The kind's options arrived: rows still on the fixed default id (or none) take the kind's default
 * attribute; rows without a label take the first option.
 */
export function applyOptions<R extends RowBase>(rows: R[], fixedId: string, o: LabelOptions): R[] {
  return rows.map((r) => {
    const attribute_id = o.defaultId && (r.attribute_id === fixedId || r.attribute_id === '') ? o.defaultId : r.attribute_id;
    const label = r.label === '' ? firstLabel(o) : r.label;
    return attribute_id === r.attribute_id && label === r.label ? r : { ...r, attribute_id, label };
  });
}

/** The countries arrived: each address row takes its country's captions, else the first country's. */
export function applyCountries(rows: AddressRow[], countries: Country[]): AddressRow[] {
  if (countries.length === 0) return rows;
  return rows.map((r) => {
    const c = countries.find((x) => x.id === r.country_id) ?? countries[0];
    return { ...r, region_label: c.region_label, postal_label: c.postal_label };
  });
}

type Primary = { is_primary: boolean };

/** Removes a row; when it was primary, the first remaining row becomes primary. */
export function removeRow<R extends RowBase & Primary>(rows: R[], at: number): R[] {
  const left = rows.filter((_, i) => i !== at);
  if (rows[at]?.is_primary && left.length > 0 && !left.some((r) => r.is_primary)) return left.map((r, i) => ({ ...r, is_primary: i === 0 }));
  return left;
}

export function setPrimary<R extends Primary>(rows: R[], at: number): R[] {
  return rows.map((r, i) => ({ ...r, is_primary: i === at }));
}

/** A phone row's country chosen: an empty number, or one without the country's prefix, becomes the prefix. */
export function choosePhoneCountry(row: PhoneRow, country: Country | undefined): PhoneRow {
  if (!country) return { ...row, country_id: '' };
  const code = country.phone_number_code;
  const number = row.number === '' || !row.number.startsWith(code) ? code : row.number;
  return { ...row, country_id: country.id, number };
}

/** An address row's country chosen: its captions follow the country; region and postal code are cleared. */
export function chooseAddressCountry(row: AddressRow, country: Country | undefined): AddressRow {
  return {
    ...row,
    country_id: country?.id ?? '',
    region: '',
    postal_code: '',
    region_label: country?.region_label ?? DEFAULT_REGION_LABEL,
    postal_label: country?.postal_label ?? DEFAULT_POSTAL_LABEL,
  };
}

/** Six decimals, the sign kept (a point west of Greenwich has a negative longitude). */
export const coordinateText = (n: number) => n.toFixed(6);

function loadedLabel(entry: { attribute_label?: AttributeLabel; attribute_value?: { id?: string; name?: string } }): AttributeLabel | '' {
  const l = entry.attribute_label;
  if (typeof l === 'string' && l !== '') return l;
  if (isObject(l)) return { id: optionalText(l.id), name: optionalText(l.name) };
  if (isObject(entry.attribute_value)) return { id: optionalText(entry.attribute_value.id), name: optionalText(entry.attribute_value.name) };
  return '';
}

/** The edit form's state from a loaded record; a kind without entries has no rows. */
export function formFromContact(c: Contact): ContactFormState {
  const s = (v: unknown) => optionalText(v) ?? '';
  const amount = (v: unknown): number | '' => (typeof v === 'number' && Number.isFinite(v) ? v : '');
  return {
    title: s(c.title),
    first_name: s(c.first_name),
    last_name: s(c.last_name),
    company_name: s(c.company_name),
    code: s(c.code),
    phones: c.phone_numbers.map((p) => ({
      key: key(),
      attribute_id: s(p.attribute_id),
      label: loadedLabel(p),
      country_id: s(p.country_id),
      number: s(p.number),
      is_primary: p.is_primary,
    })),
    emails: c.emails.map((e) => ({ key: key(), attribute_id: s(e.attribute_id), label: loadedLabel(e), email: s(e.email), is_primary: e.is_primary })),
    addresses: c.addresses.map((a) => ({
      ...newAddress(s(a.attribute_id), ''),
      label: loadedLabel(a),
      line1: s(a.line1),
      line2: s(a.line2),
      city: s(a.city),
      region: s(a.region),
      postal_code: s(a.postal_code),
      country_id: s(a.country_id),
      latitude: s(a.latitude),
      longitude: s(a.longitude),
    })),
    type: typeof c.type === 'number' ? c.type : 0,
    display_name: s(c.display_name),
    entry_status: typeof c.entry_status === 'number' ? c.entry_status : 1,
    credit_limit: amount(c.credit_limit),
    default_discount_percentage: amount(c.default_discount_percentage),
    tax_number: s(c.tax_number),
    place_of_supply: s(c.place_of_supply),
    currency_id: s(c.currency_id),
    payment_terms_id: s(c.payment_terms_id),
    logo_url: s(c.logo_url),
  };
}

/** The label of a saved entry: a matching option as its id, else the label itself, else nothing. */
export function labelField(
  label: AttributeLabel | '',
  options: LabelOption[],
): { attribute_value_id: string } | { attribute_label: AttributeLabel } | Record<string, never> {
  const o = findOption(label, options);
  if (o && o.id) return { attribute_value_id: o.id };
  if (typeof label === 'string') return label.trim() === '' ? {} : { attribute_label: label };
  return label.name || label.id ? { attribute_label: label } : {};
}

export interface KindOptions {
  email: LabelOptions;
  phone: LabelOptions;
  address: LabelOptions;
  paymentTerms: LabelOptions;
}

export const NO_OPTIONS: KindOptions = { email: { options: [] }, phone: { options: [] }, address: { options: [] }, paymentTerms: { options: [] } };

/**
 * The create or save body. The create form sends a new contact (kind `type`, no code, zero figures)
 * and leaves out rows with a blank number or e-mail; the edit form sends the record's own values and every row.
 */
export function contactBody(f: ContactFormState, o: KindOptions, mode: 'create' | 'edit', type = 0) {
  const create = mode === 'create';
  const paymentTerms = f.payment_terms_id || o.paymentTerms.defaultId || '';
  const phones = create ? f.phones.filter((p) => p.number.trim() !== '') : f.phones;
  const emails = create ? f.emails.filter((e) => e.email.trim() !== '') : f.emails;
  return {
    title: f.title,
    first_name: f.first_name,
    last_name: f.last_name,
    company_name: f.company_name,
    code: create ? '' : f.code,
    display_name: create ? '' : f.display_name,
    type: create ? type : f.type,
    entry_status: create ? 0 : f.entry_status,
    credit_limit: create ? 0 : f.credit_limit,
    default_discount_percentage: create ? 0 : f.default_discount_percentage,
    tax_number: create ? '' : f.tax_number,
    place_of_supply: create ? '' : f.place_of_supply,
    ...(create || f.currency_id === '' ? {} : { currency_id: f.currency_id }),
    ...(paymentTerms === '' ? {} : { payment_terms_id: paymentTerms }),
    phone_numbers: phones.map((p) => ({
      attribute_id: p.attribute_id,
      country_id: p.country_id,
      number: p.number,
      is_primary: p.is_primary,
      ...labelField(p.label, o.phone.options),
    })),
    emails: emails.map((e) => ({ attribute_id: e.attribute_id, email: e.email, is_primary: e.is_primary, ...labelField(e.label, o.email.options) })),
    addresses: f.addresses.map((a) => ({
      attribute_id: a.attribute_id,
      line1: a.line1,
      line2: a.line2,
      city: a.city,
      region: a.region || '',
      postal_code: a.postal_code || '',
      latitude: a.latitude || '',
      longitude: a.longitude || '',
      ...(a.country_id === '' ? {} : { country_id: a.country_id }),
      ...labelField(a.label, o.address.options),
    })),
  };
}

/** The formatted number of a "/api/country/validate_phone" answer, when it confirms one. */
export function formattedNumber(ok: boolean, body: unknown): string | undefined {
  if (!ok || !isObject(body) || body.success !== true || !isObject(body.data)) return undefined;
  const d = body.data;
  return optionalText(d.formatted_number) || optionalText(d.phone) || optionalText(d.formatted) || undefined;
}
