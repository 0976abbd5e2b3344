// The checks the account forms make before anything is sent, and the small
// text rules they share (masked e-mail, where a server message belongs).
import type { PhoneCountry } from './accountApi';

/** Non-space non-@ characters, "@", such characters, ".", such characters. */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export interface SignUpForm {
  firstName: string;
  lastName: string;
  username: string;
  email: string;
  password: string;
  confirmPassword: string;
  phone: string;
}

export type SignUpField = 'firstName' | 'lastName' | 'username' | 'email' | 'password' | 'confirmPassword' | 'phone';

export interface SignUpCheck {
  fields: Partial<Record<SignUpField, string>>;
  /** The form's own message ("please fill in all the fields."), or empty. */
  form: string;
}

/** Every failure of the sign-up form at once; an empty result lets the form be sent. */
export function checkSignUp(f: SignUpForm, country: PhoneCountry | undefined): SignUpCheck {
  const fields: SignUpCheck['fields'] = {};
  if (!f.firstName.trim()) fields.firstName = 'First name is required';
  if (!f.lastName.trim()) fields.lastName = 'Last name is required';
  if (!f.username.trim()) fields.username = 'user name is required';
  const anyEmpty = [f.firstName, f.lastName, f.username, f.email, f.phone].some((v) => !v.trim()) || !f.password || !f.confirmPassword;
  if (f.password && f.password.length < 8) fields.password = 'Password must be at least 8 characters long.';
  if (f.password && f.confirmPassword && f.password !== f.confirmPassword) fields.confirmPassword = 'Passwords do not match.';
  const email = f.email.trim();
  if (!email) fields.email = 'Email is required.';
  else if (!EMAIL_PATTERN.test(email)) fields.email = 'Please enter a valid email address.';
  const phone = f.phone.trim();
  if (!phone) fields.phone = 'Phone number is required.';
  else {
    const prefix = country?.phone_number_code ?? '';
    const expected = (country?.phone_digit_count ?? 0) + prefix.length;
    if ((prefix + phone).length !== expected) fields.phone = `Phone number must be ${expected} digits.`;
  }
  return { fields, form: anyEmpty ? 'please fill in all the fields.' : '' };
}

export function hasFailures(check: { fields: object; form?: string }): boolean {
  return Object.keys(check.fields).length > 0 || !!check.form;
}

/**
 * "ab***@example.com": the first two characters of the local part, then one
 * "*" per remaining character. Without "@", or with an empty side, unmasked.
 */
export function maskEmail(email: string): string {
  const at = email.indexOf('@');
  if (at <= 0 || at === email.length - 1) return email;
  const local = email.slice(0, at);
  const domain = email.slice(at + 1);
  return `${local.slice(0, 2)}${'*'.repeat(Math.max(0, local.length - 2))}@${domain}`;
}

/** The first rule a new password breaks, or null. */
export function passwordRuleFailure(password: string): string | null {
  if (password.length < 8 || password.length > 100) return 'Password must be between 8 and 100 characters.';
  if (!/[A-Z]/.test(password)) return 'Password must contain at least one uppercase letter.';
  if (!/[a-z]/.test(password)) return 'Password must contain at least one lowercase letter.';
  if (!/[0-9]/.test(password)) return 'Password must contain at least one digit.';
  return null;
}

export interface PasswordChange {
  current: string;
  next: string;
  confirm: string;
}

export type PasswordField = 'current' | 'next' | 'confirm';

export function checkPasswordChange(p: PasswordChange): Partial<Record<PasswordField, string>> {
  const out: Partial<Record<PasswordField, string>> = {};
  if (!p.current) out.current = 'Enter your current password.';
  if (!p.next) out.next = 'Enter a new password.';
  else {
    const rule = passwordRuleFailure(p.next);
    if (rule) out.next = rule;
    else if (p.next === p.current) out.next = 'New password must be different from the current one.';
  }
  if (!p.confirm) out.confirm = 'Re-enter your new password.';
  else if (p.next && p.confirm !== p.next) out.confirm = 'Passwords do not match.';
  return out;
}

/** Where a refused password change's message is shown. */
export function passwordMessageField(message: string): PasswordField | 'form' {
  const m = message.toLowerCase();
  if (m.includes('current password')) return 'current';
  if (m.includes('match')) return 'confirm';
  if (m.includes('password must')) return 'next';
  return 'form';
}

export interface ProfileForm {
  firstName: string;
  lastName: string;
  username: string;
  email: string;
  phone: string;
  countryId: string;
}

export type ProfileField = keyof ProfileForm;

export function checkProfile(f: ProfileForm, country: PhoneCountry | undefined): Partial<Record<ProfileField, string>> {
  const out: Partial<Record<ProfileField, string>> = {};
  if (!f.firstName.trim()) out.firstName = 'First name is required';
  if (!f.lastName.trim()) out.lastName = 'Last name is required';
  if (!f.username.trim()) out.username = 'Username is required';
  const email = f.email.trim();
  if (!email) out.email = 'Email is required.';
  else if (!EMAIL_PATTERN.test(email)) out.email = 'Please enter a valid email address.';
  const phone = f.phone.trim();
  if (!phone) out.phone = 'Phone number is required.';
  if (!f.countryId) out.countryId = 'Please select a country.';
  else if (phone && country && country.phone_digit_count > 0 && phone.length !== country.phone_digit_count)
    out.phone = `Phone number must be ${country.phone_digit_count} digits.`;
  return out;
}

/** Where a refused profile update's message is shown. */
export function profileMessageField(message: string): 'username' | 'phone' | 'form' {
  const m = message.toLowerCase();
  if (m.includes('username')) return 'username';
  if (m.includes('phone') || m.includes('country')) return 'phone';
  return 'form';
}

/** Where a refused account deletion's message is shown. */
export function deletionMessageField(message: string): 'password' | 'email' | 'form' {
  const m = message.toLowerCase();
  if (m.includes('password')) return 'password';
  if (m.includes('email')) return 'email';
  return 'form';
}

/** The typed confirmation matches the account's address (trimmed, any letter case). */
export function confirmsEmail(typed: string, account: string): boolean {
  return account !== '' && typed.trim().toLowerCase() === account.trim().toLowerCase();
}
