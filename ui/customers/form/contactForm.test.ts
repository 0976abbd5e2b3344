import { describe, expect, it } from 'vitest';
import {
  applyOptions,
  chooseAddressCountry,
  choosePhoneCountry,
  contactBody,
  coordinateText,
  emptyForm,
  FIXED_DEFAULT_IDS,
  formattedNumber,
  formFromContact,
  labelField,
  newEmail,
  newPhone,
  NO_OPTIONS,
  readCountries,
  readLabelOptions,
  removeRow,
  setPrimary,
  type Country,
  type KindOptions,
} from './contactForm';
import { normalizeContact } from '../contact';

const INDIA: Country = { id: 'in', name: 'India', phone_number_code: '+91', region_label: 'State', postal_label: 'PIN code' };
const phoneOptions = [
  { id: 'p-mobile', label: 'Mobile' },
  { id: 'p-work', label: 'Work' },
];
const OPTIONS: KindOptions = {
  ...NO_OPTIONS,
  phone: { defaultId: 'p-mobile', options: phoneOptions },
  email: { defaultId: 'e-work', options: [{ id: 'e-work', label: 'Work' }] },
  paymentTerms: { defaultId: 'net-15', options: [{ id: 'net-15', label: 'Net 15' }] },
};

describe('label options', () => {
  it.each([
    [
      'a list of attributes',
      [
        { id: 'a1', name: 'Work' },
        { id: 'a2', label: 'Home' },
      ],
      {
        defaultId: 'a1',
        options: [
          { id: 'a1', label: 'Work' },
          { id: 'a2', label: 'Home' },
        ],
      },
    ],
    [
      'one attribute with values',
      {
        id: 'attr',
        values: [
          { id: 'v1', label: 'Work' },
          { value: 'home', name: 'Home' },
        ],
      },
      {
        defaultId: 'attr',
        options: [
          { id: 'v1', label: 'Work' },
          { id: 'home', label: 'Home' },
        ],
      },
    ],
    ['one attribute with plain-text options', { id: 'attr', options: ['Fax'] }, { defaultId: 'attr', options: [{ id: 'Fax', label: 'Fax' }] }],
    ['a later value list name', { id: 'attr', valuesArray: [{ key: 'k', value: 'Pager' }] }, { defaultId: 'attr', options: [{ id: 'Pager', label: 'Pager' }] }],
    ['nothing', null, { options: [] }],
  ])('reads %s', (_, data, expected) => {
    expect(readLabelOptions({ data })).toEqual(expected);
  });

  it('fills the fixed default id and empty labels when options arrive, keeping a row’s own attribute', () => {
    const rows = [newPhone(), { ...newPhone('own-attr', 'Home'), key: 99 }];
    const [fresh, own] = applyOptions(rows, FIXED_DEFAULT_IDS.phone, OPTIONS.phone);
    expect(fresh).toMatchObject({ attribute_id: 'p-mobile', label: 'p-mobile' });
    expect(own).toMatchObject({ attribute_id: 'own-attr', label: 'Home' });
  });
});

describe('rows', () => {
  it('makes the first remaining row primary when the primary of three is removed', () => {
    const rows = setPrimary([newPhone(), newPhone(), newPhone()], 1);
    expect(removeRow(rows, 1).map((r) => r.is_primary)).toEqual([true, false]);
    expect(removeRow(rows, 0).map((r) => r.is_primary)).toEqual([true, false]);
  });

  it.each([
    ['empty', '', '+91'],
    ['without the prefix', '98470', '+91'],
    ['with the prefix', '+91 98470 12345', '+91 98470 12345'],
  ])('a phone number %s becomes %s when India is chosen', (_, number, expected) => {
    expect(choosePhoneCountry({ ...newPhone(), number }, INDIA)).toMatchObject({ country_id: 'in', number: expected });
  });

  it('gives an address the country’s captions and clears its region and postal code', () => {
    const row = { ...emptyForm().addresses[0], region: 'Kent', postal_code: 'CT1' };
    expect(chooseAddressCountry(row, INDIA)).toMatchObject({ country_id: 'in', region: '', postal_code: '', region_label: 'State', postal_label: 'PIN code' });
  });

  it('keeps the sign of a point west of Greenwich with six decimals', () => {
    expect([coordinateText(-0.1277583), coordinateText(51.5073509)]).toEqual(['-0.127758', '51.507351']);
  });

  it.each([
    [
      'reads the countries with caption fallbacks',
      { id: 'x', region_type: 'County', postal_code_label: 'Postcode' },
      { region_label: 'County', postal_label: 'Postcode' },
    ],
    ['defaults without captions', { id: 'y' }, { region_label: 'Region / State', postal_label: 'Postal code' }],
  ])('%s', (_, raw, expected) => {
    expect(readCountries({ data: [raw] })[0]).toMatchObject(expected);
  });
});

describe('request body', () => {
  it.each([
    ['an option id', 'p-work', { attribute_value_id: 'p-work' }],
    ['an option text', 'Work', { attribute_value_id: 'p-work' }],
    ['a loaded label object', { id: 'p-work', name: 'Work' }, { attribute_value_id: 'p-work' }],
    ['an unknown text', 'Fax', { attribute_label: 'Fax' }],
    ['an unknown loaded object', { id: 'gone', name: 'Old' }, { attribute_label: { id: 'gone', name: 'Old' } }],
    ['an empty label', '', {}],
  ])('sends %s as %j', (_, label, expected) => {
    expect(labelField(label, phoneOptions)).toEqual(expected);
  });

  it('leaves out blank phones and e-mails on create and sends every row on edit', () => {
    const f = { ...emptyForm(), company_name: 'Acme', emails: [{ ...newEmail('e-work', 'e-work', true), email: 'a@b.example' }, newEmail('e-work', 'e-work')] };
    expect(contactBody(f, OPTIONS, 'create').emails).toHaveLength(1);
    expect(contactBody(f, OPTIONS, 'create').phone_numbers).toHaveLength(0);
    expect(contactBody(f, OPTIONS, 'edit').emails).toHaveLength(2);
  });

  it('sends a new contact with zero figures and the default payment terms, and leaves out an empty address country', () => {
    const body = contactBody({ ...emptyForm(), code: 'X' }, OPTIONS, 'create');
    expect(body).toMatchObject({ type: 0, code: '', display_name: '', entry_status: 0, credit_limit: 0, payment_terms_id: 'net-15' });
    expect(body).not.toHaveProperty('currency_id');
    expect(body.addresses[0]).toEqual({
      attribute_id: FIXED_DEFAULT_IDS.address,
      line1: '',
      line2: '',
      city: '',
      region: '',
      postal_code: '',
      latitude: '',
      longitude: '',
    });
  });

  it('saves an edited record with its own kind, figures and labels', () => {
    const loaded = normalizeContact({
      id: 'c1',
      type: 2,
      code: 'SUPP-00001',
      company_name: 'Paperline',
      currency_id: 'eur',
      tax_number: 'T1',
      phone_numbers: [{ attribute_id: 'own-attr', attribute_label: { id: 'own-attr', name: 'Satellite' }, number: '+44 1', is_primary: true }],
      emails: [],
      addresses: [],
    });
    const f = formFromContact(loaded);
    expect(f.entry_status).toBe(1);
    const body = contactBody(f, OPTIONS, 'edit');
    expect(body).toMatchObject({ type: 2, code: 'SUPP-00001', currency_id: 'eur', tax_number: 'T1', credit_limit: '', payment_terms_id: 'net-15' });
    expect(body.phone_numbers[0]).toMatchObject({ attribute_id: 'own-attr', attribute_label: { id: 'own-attr', name: 'Satellite' } });
    expect(body.emails).toEqual([]);
  });
});

describe('phone formatting answer', () => {
  it.each([
    [true, { success: true, data: { formatted_number: '+44 1', phone: '+44 2' } }, '+44 1'],
    [true, { success: true, data: { phone: '+44 2' } }, '+44 2'],
    [true, { success: true, data: { formatted: '+44 3' } }, '+44 3'],
    [true, { success: false, data: { formatted_number: '+44 1' } }, undefined],
    [false, { success: true, data: { formatted_number: '+44 1' } }, undefined],
    [true, {}, undefined],
  ])('ok %s with %j gives %s', (ok, body, expected) => {
    expect(formattedNumber(ok, body)).toBe(expected);
  });
});
