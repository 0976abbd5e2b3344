// Reading the account answer of GET "/api/auth/user", whose member names vary
// between servers (snake_case or PascalCase lists).
import { readText } from '../../session';

type Json = Record<string, unknown>;

function list(data: Json, ...names: string[]): Json[] {
  for (const name of names) {
    const value = data[name];
    if (Array.isArray(value)) return value.filter((v): v is Json => !!v && typeof v === 'object');
  }
  return [];
}

/** The first entry flagged primary, else the first one. */
function primary(entries: Json[]): Json | undefined {
  return entries.find((e) => e.is_primary === true || e.IsPrimary === true) ?? entries[0];
}

export interface AccountDetails {
  firstName: string;
  lastName: string;
  username: string;
  email: string;
  phone: string;
  countryId: string;
  avatarUrl: string;
}

export function readAccount(data: unknown): AccountDetails {
  const d = (data && typeof data === 'object' ? data : {}) as Json;
  const email = primary(list(d, 'Emails', 'emails'));
  const phone = primary(list(d, 'PhoneNumbers', 'phone_numbers'));
  return {
    firstName: readText(d.first_name),
    lastName: readText(d.last_name),
    username: readText(d.username),
    email: email ? readText(email.email) : readText(d.email),
    phone: phone ? readText(phone.Number ?? phone.number) : readText(d.phone),
    countryId: phone ? readText(phone.CountryID ?? phone.country_id) : readText(d.country_id),
    avatarUrl: readText(d.avatar_url) || readText(d.AvatarURL),
  };
}
