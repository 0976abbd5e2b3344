import { describe, expect, it } from 'vitest';
import { emptyForm, newAddress, newPhone } from '../form/contactForm';
import { badgeLetter, offersImports, organizationBody, organizationName } from './organization';

describe('customer organizations', () => {
  it.each([
    [{ name: '  ', company_name: ' Acme Ltd ', display_name: 'A' }, 'Acme Ltd', 'A'],
    [{ name: 'Named', company_name: 'Acme', display_name: 'A' }, 'Named', 'N'],
    [{ name: '', company_name: '', display_name: 'disp' }, 'disp', 'D'],
    [{ name: ' ', company_name: '', display_name: '' }, '—', '—'],
    [{}, '—', '—'],
  ])('names %o as %s with the badge %s', (record, name, letter) => {
    expect(organizationName(record)).toBe(name);
    expect(badgeLetter(organizationName(record))).toBe(letter);
  });

  it.each([
    ['omberly', true],
    ['Omberly', true],
    ['OMBERLY', true],
    ['omberly2', false],
    ['acme', false],
  ])('offers the imports in %s: %s', (nick, shown) => expect(offersImports(nick)).toBe(shown));

  it('sends the chosen phone as the only primary one, and e-mails only when creating', () => {
    const f = emptyForm();
    f.company_name = 'Acme';
    f.phones = [newPhone('a1', '', false), { ...newPhone('a1', '', true), number: '555 0102' }];
    f.phones[0].number = '555 0101';
    f.emails[0].email = 'hi@acme.example';
    f.addresses = [{ ...newAddress('ad1'), city: 'Leeds' }];
    const body = organizationBody(f, 'create', 'CUST-00011', 'org-1');
    expect(body).toMatchObject({ code: 'CUST-00011', company_name: 'Acme', organization_id: 'org-1', type: 1 });
    expect((body.phone_numbers as { number: string; is_primary: boolean }[]).map((p) => [p.number, p.is_primary])).toEqual([
      ['555 0101', false],
      ['555 0102', true],
    ]);
    expect(body.addresses).toEqual([
      expect.objectContaining({ attribute_id: 'ad1', city: 'Leeds', line2: '', region: '', postal_code: '', latitude: '', longitude: '', is_primary: true }),
    ]);
    expect(body.emails).toEqual([{ attribute_id: expect.any(String), email: 'hi@acme.example', is_primary: true }]);
    expect(JSON.stringify(body)).not.toMatch(/label/);
    expect('emails' in organizationBody(f, 'edit', 'X', 'org-1')).toBe(false);
  });
});
