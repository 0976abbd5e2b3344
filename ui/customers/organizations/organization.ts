// Customer organizations: contact records of kind 1 with a logo and a simpler form.
import type { Contact } from '../contact';
import type { ContactFormState } from '../form/contactForm';

/** The name shown for a record: the first non-blank of name, company name and display name, else "—". */
export function organizationName(c: Pick<Contact, 'name' | 'company_name' | 'display_name'>): string {
  for (const n of [c.name, c.company_name, c.display_name]) if (n && n.trim() !== '') return n.trim();
  return '—';
}

/** The badge letter: the name's first letter upper-cased ("—" stays as it is). */
export const badgeLetter = (name: string) => (name === '—' ? '—' : name.charAt(0).toUpperCase());

/** The workspace whose list offers the imports from the maker's own products. */
export const offersImports = (nick: string) => nick.toLowerCase() === 'omberly';

/**
 * The create and save body: code, name, the workspace's id, kind 1, phones with their primary flag,
 * addresses (primary), and e-mails in the create form only; no label fields.
 */
export function organizationBody(f: ContactFormState, mode: 'create' | 'edit', code: string, organizationId: string) {
  const phones = f.phones.filter((p) => p.number.trim() !== '');
  const body: Record<string, unknown> = {
    code,
    company_name: f.company_name,
    organization_id: organizationId,
    type: 1,
    phone_numbers: phones.map((p) => ({ attribute_id: p.attribute_id, country_id: p.country_id, number: p.number, is_primary: p.is_primary })),
    addresses: f.addresses.map((a) => ({
      attribute_id: a.attribute_id,
      city: a.city,
      country_id: a.country_id,
      line1: a.line1,
      line2: a.line2 || '',
      postal_code: a.postal_code || '',
      region: a.region || '',
      latitude: a.latitude || '',
      longitude: a.longitude || '',
      is_primary: true,
    })),
  };
  if (mode === 'create') {
    body.emails = f.emails.filter((e) => e.email.trim() !== '').map((e) => ({ attribute_id: e.attribute_id, email: e.email, is_primary: e.is_primary }));
  }
  return body;
}
