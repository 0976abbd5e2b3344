// The organization creation form: its lookup lists, the checks made before
// anything is sent, and the request body.
import { config } from '../config';
import { authFetch, readText, stringOnly } from '../session';

export interface AddressCountry {
  id: string;
  name: string;
  phone_number_code: string;
  /** Label of the region field, or "NoRegion". */
  region_type: string;
  phone_digit_count: number | null;
}

export interface AddressType {
  id: string;
  name: string;
}

export interface OrganizationForm {
  nickName: string;
  name: string;
  email: string;
  countryId: string;
  phone: string;
  line1: string;
  line2: string;
  city: string;
  region: string;
  postalCode: string;
  addressTypeId: string;
}

export type FormField = keyof OrganizationForm;
export type FormErrors = Partial<Record<FormField, string>>;

export const EMPTY_FORM: OrganizationForm = {
  nickName: '',
  name: '',
  email: '',
  countryId: '',
  phone: '',
  line1: '',
  line2: '',
  city: '',
  region: '',
  postalCode: '',
  addressTypeId: '',
};

function rows(body: unknown): Record<string, unknown>[] {
  const data = typeof body === 'object' && body !== null && !Array.isArray(body) ? (body as { data?: unknown }).data : body;
  return Array.isArray(data) ? data.filter((r): r is Record<string, unknown> => typeof r === 'object' && r !== null) : [];
}

async function getList(path: string, signal?: AbortSignal): Promise<Record<string, unknown>[]> {
  const res = await authFetch(path, { method: 'GET', signal });
  if (!res.ok) throw new Error(`${path} answered ${res.status}`);
  return rows(await res.json());
}

export async function loadAddressCountries(signal?: AbortSignal): Promise<AddressCountry[]> {
  return (await getList('/api/country/address_phone_filter', signal)).map((r) => ({
    id: readText(r.id),
    name: stringOnly(r.name),
    phone_number_code: readText(r.phone_number_code),
    region_type: stringOnly(r.region_type),
    phone_digit_count: typeof r.phone_digit_count === 'number' ? r.phone_digit_count : null,
  }));
}

export async function loadAddressTypes(signal?: AbortSignal): Promise<AddressType[]> {
  return (await getList('/api/attribute/type?type=2', signal)).map((r) => ({ id: readText(r.id), name: stringOnly(r.name) }));
}

/** "Work" when there is one, else the first type. */
export function defaultAddressType(types: readonly AddressType[]): string {
  return (types.find((t) => t.name === 'Work') ?? types[0])?.id ?? '';
}

/** The region field's label, or null when the country has none. */
export function regionLabel(country: AddressCountry | undefined): string | null {
  const label = country?.region_type?.trim() ?? '';
  return label === '' || label === 'NoRegion' ? null : label;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function lengthRule(label: string, value: string, min: number, max: number): string | undefined {
  if (value === '') return `${label} is required`;
  if (value.length < min || value.length > max) return `${label} must be ${min} to ${max} characters`;
  return undefined;
}

/** The form's own checks; an empty answer means the form may be sent. */
export function validateOrganizationForm(form: OrganizationForm): FormErrors {
  const errors: FormErrors = {};
  const nick = lengthRule('Nick Name', form.nickName.trim(), 4, 20);
  if (nick) errors.nickName = nick;
  const name = lengthRule('Organization Name', form.name.trim(), 4, 50);
  if (name) errors.name = name;
  const email = form.email.trim();
  if (email === '') errors.email = 'Email is required';
  else if (!EMAIL.test(email)) errors.email = 'Enter a valid email address';
  if (!form.countryId) errors.countryId = 'Country is required';
  if (!form.addressTypeId) errors.addressTypeId = 'Address Type is required';
  return errors;
}

export interface CreationBody {
  app_id: string;
  name: string;
  nick_name: string;
  email: string;
  phone_number: string;
  address: {
    line1: string;
    line2: string;
    city: string;
    region: string;
    postal_code: string;
    country_id: string;
    attribute_id: string;
    latitude: string;
    longitude: string;
  };
}

export function creationBody(form: OrganizationForm, country: AddressCountry | undefined): CreationBody {
  return {
    app_id: config.appId,
    name: form.name.trim(),
    nick_name: form.nickName.trim(),
    email: form.email.trim(),
    // The national number only: the dialling prefix is shown beside the field.
    phone_number: form.phone.replace(/[\s().-]/g, ''),
    address: {
      line1: form.line1.trim(),
      line2: form.line2.trim(),
      city: form.city.trim(),
      region: regionLabel(country) === null ? '' : form.region.trim(),
      postal_code: form.postalCode.trim(),
      country_id: form.countryId,
      attribute_id: form.addressTypeId,
      latitude: '',
      longitude: '',
    },
  };
}

/** The `errors` member as a line of text. */
export function errorsText(errors: unknown): string {
  if (errors == null) return '';
  if (typeof errors === 'string') return errors;
  if (Array.isArray(errors)) return errors.map(errorsText).filter(Boolean).join(', ');
  if (typeof errors === 'object') {
    const fields = (errors as { fields?: unknown }).fields;
    const source = typeof fields === 'object' && fields !== null ? fields : errors;
    return Object.values(source as Record<string, unknown>)
      .map(errorsText)
      .filter(Boolean)
      .join(', ');
  }
  return String(errors);
}
