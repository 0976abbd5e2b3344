import { readAnswer, tenantRequest, type ReadAnswer, type RequestOptions, type TenantAnswer } from '../../session';
import { readCountries, type Country } from './contactForm';

/** The lookups of the contact forms: countries and phone formatting. */
export const contactLookups = {
  countries(nick: string, opts?: RequestOptions): Promise<ReadAnswer<Country[]>> {
    return readAnswer(tenantRequest(nick, '/api/country/address_phone_filter', opts), readCountries);
  },

  validatePhone(nick: string, countryId: string, phoneNumber: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/country/validate_phone', { ...opts, query: { country_id: countryId, phone_number: phoneNumber } });
  },
};
