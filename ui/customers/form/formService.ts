import { tenantRequest, type RequestOptions, type TenantAnswer } from '../../session';

/** The lookups of the contact forms: countries and phone formatting. */
export const contactLookups = {
  countries(nick: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/country/address_phone_filter', opts);
  },

  validatePhone(nick: string, countryId: string, phoneNumber: string, opts?: RequestOptions): Promise<TenantAnswer> {
    return tenantRequest(nick, '/api/country/validate_phone', { ...opts, query: { country_id: countryId, phone_number: phoneNumber } });
  },
};
