// The country list the contact forms read (dialling prefixes and address captions)
// and the phone formatting they call when a number box is left.
import type { Ctx } from '../context';
import { badRequest, notFound, ok } from '../http/envelope';
import type { Request, Router } from '../http/router';
import { qStr, validateQuery } from '../http/validate';
import { caller } from './caller';
import { formatPhone, type PhoneCountry } from './phones';

export interface CountryRow extends PhoneCountry {
  id: string;
  region_type: string;
}

const POSTAL: Record<string, string> = { US: 'ZIP code', GB: 'Postcode', AU: 'Postcode', IN: 'PIN code', CA: 'Postal code', JP: 'Postal code' };

/** A country as the forms read it: the region caption from its kind of region, and its postal caption. */
export const countryJson = (c: CountryRow) => ({
  id: c.id,
  name: c.name,
  iso: c.iso,
  phone_number_code: c.phone_number_code,
  phone_digit_count: c.phone_digit_count,
  region_type: c.region_type,
  region_label: c.region_type === 'NoRegion' ? 'Region (optional)' : c.region_type,
  postal_label: POSTAL[c.iso] ?? 'Postal code',
});

export function findCountry(ctx: Ctx, id: string): CountryRow | undefined {
  return ctx.store.get<CountryRow>('SELECT * FROM countries WHERE id = ?', id);
}

export function registerCountries(ctx: Ctx, r: Router, tenant: number): void {
  const member = (req: Request) => caller(ctx, tenant, req);

  r.get('/api/country/address_phone_filter', (req) => {
    member(req);
    return ok(ctx.store.all<CountryRow>('SELECT * FROM countries ORDER BY name').map(countryJson), 'Countries');
  });

  r.get('/api/country/validate_phone', (req) => {
    member(req);
    const q = validateQuery(req.query, { country_id: qStr({ required: true, max: 64 }), phone_number: qStr({ required: true, max: 40 }) });
    const country = findCountry(ctx, q.country_id!);
    if (!country) throw notFound('Country not found');
    const check = formatPhone(country, q.phone_number!);
    if (!check.ok) throw badRequest(check.message, { fields: { phone_number: check.message } });
    return ok({ formatted_number: check.formatted, national_number: check.national, country_id: country.id, valid: true }, 'Valid phone number');
  });
}
