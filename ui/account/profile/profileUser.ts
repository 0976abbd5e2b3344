// Reading the account answer of GET "/api/auth/user", whose member names vary
// between servers (snake_case or PascalCase lists).

type Json = Record<string, unknown>;

function str(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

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
    firstName: str(d.first_name),
    lastName: str(d.last_name),
    username: str(d.username),
    email: email ? str(email.email) : str(d.email),
    phone: phone ? str(phone.Number ?? phone.number) : str(d.phone),
    countryId: phone ? str(phone.CountryID ?? phone.country_id) : str(d.country_id),
    avatarUrl: str(d.avatar_url) || str(d.AvatarURL),
  };
}
