// Phone numbers by country: written as the international prefix and the national
// number in the country's usual groups ("+44 7700 900123").

export interface PhoneCountry {
  name: string;
  iso: string;
  phone_number_code: string;
  phone_digit_count: number;
}

// Digit groups of the national number where a country has a common way of writing it.
const GROUPS: Record<string, number[]> = {
  GB: [4, 6],
  US: [3, 3, 4],
  CA: [3, 3, 4],
  IN: [5, 5],
  AU: [3, 3, 3],
  BR: [2, 5, 4],
  FR: [1, 2, 2, 2, 2],
  DE: [3, 8],
  JP: [2, 4, 4],
  NL: [1, 4, 4],
  ES: [3, 3, 3],
  AE: [2, 3, 4],
  SA: [2, 3, 4],
  KE: [3, 6],
  EG: [3, 3, 4],
};

function grouped(digits: string, groups: number[] | undefined): string {
  const sizes = groups ?? [];
  const out: string[] = [];
  let at = 0;
  for (const n of sizes) {
    if (at >= digits.length) break;
    out.push(digits.slice(at, at + n));
    at += n;
  }
  // Without a known layout (or with digits left over): groups of three.
  while (at < digits.length) {
    out.push(digits.slice(at, at + 3));
    at += 3;
  }
  return out.join(' ');
}

export type PhoneCheck = { ok: true; formatted: string; national: string } | { ok: false; message: string };

/**
 * Checks a number against a country: an international number must carry the country's prefix
 * (also written 00…); a national one may start with one trunk 0. The national part must have the
 * country's number of digits.
 */
export function formatPhone(country: PhoneCountry, input: string): PhoneCheck {
  const text = input.trim();
  if (!/^\+?[\d\s().\-/]+$/.test(text)) return { ok: false, message: 'phone_number may contain only digits, spaces, brackets, dots, dashes and a leading +' };
  const code = country.phone_number_code.replace(/\D/g, '');
  let digits = text.replace(/\D/g, '');
  if (text.startsWith('+') || digits.startsWith(`00${code}`)) {
    if (digits.startsWith('00')) digits = digits.slice(2);
    if (!digits.startsWith(code)) return { ok: false, message: `phone_number does not start with ${country.phone_number_code}, the prefix of ${country.name}` };
    digits = digits.slice(code.length);
  } else if (digits.length === country.phone_digit_count + 1 && digits.startsWith('0')) {
    digits = digits.slice(1);
  }
  if (digits.length !== country.phone_digit_count)
    return { ok: false, message: `phone_number must have ${country.phone_digit_count} digits after ${country.phone_number_code} for ${country.name}` };
  return { ok: true, national: digits, formatted: `${country.phone_number_code} ${grouped(digits, GROUPS[country.iso])}` };
}
