import { describe, expect, it } from 'vitest';
import {
  checkPasswordChange,
  checkProfile,
  checkSignUp,
  confirmsEmail,
  maskEmail,
  passwordMessageField,
  passwordRuleFailure,
  profileMessageField,
  type SignUpForm,
} from './rules';

const uk = { id: 'gb', name: 'United Kingdom', phone_number_code: '+44', phone_digit_count: 10 };
const valid: SignUpForm = {
  firstName: 'Ada',
  lastName: 'Park',
  username: 'ada',
  email: 'ada@example.test',
  password: 'long-enough',
  confirmPassword: 'long-enough',
  phone: '7700900123',
};

describe('checkSignUp', () => {
  it('passes a complete form', () => {
    expect(checkSignUp(valid, uk)).toEqual({ fields: {}, form: '' });
  });

  it.each([
    ['nine national digits', { phone: '770090012' }, { phone: 'Phone number must be 13 digits.' }],
    ['eleven national digits', { phone: '77009001234' }, { phone: 'Phone number must be 13 digits.' }],
    ['a short password', { password: 'short', confirmPassword: 'short' }, { password: 'Password must be at least 8 characters long.' }],
    ['different passwords', { confirmPassword: 'long-enougH' }, { confirmPassword: 'Passwords do not match.' }],
    ['an address without a dot', { email: 'ada@example' }, { email: 'Please enter a valid email address.' }],
    ['an address with a blank', { email: 'a da@example.test' }, { email: 'Please enter a valid email address.' }],
  ])('refuses %s', (_name, change, fields) => {
    expect(checkSignUp({ ...valid, ...change }, uk)).toEqual({ fields, form: '' });
  });

  it('collects every failure of an empty form, with the form message', () => {
    const empty = { firstName: '', lastName: ' ', username: '', email: '', password: '', confirmPassword: '', phone: '' };
    expect(checkSignUp(empty, undefined)).toEqual({
      form: 'please fill in all the fields.',
      fields: {
        firstName: 'First name is required',
        lastName: 'Last name is required',
        username: 'user name is required',
        email: 'Email is required.',
        phone: 'Phone number is required.',
      },
    });
  });
});

describe('maskEmail', () => {
  it.each([
    ['abcde@example.com', 'ab***@example.com'],
    ['ab@example.com', 'ab@example.com'],
    ['plain', 'plain'],
    ['@example.com', '@example.com'],
    ['abc@', 'abc@'],
  ])('%s reads %s', (input, shown) => expect(maskEmail(input)).toBe(shown));
});

describe('password rules', () => {
  it.each([
    ['Abcdefgh1', null],
    ['abcdefgh1', 'Password must contain at least one uppercase letter.'],
    ['ABCDEFGH1', 'Password must contain at least one lowercase letter.'],
    ['Abcdefghi', 'Password must contain at least one digit.'],
    ['Ab1', 'Password must be between 8 and 100 characters.'],
    [`A1${'a'.repeat(99)}`, 'Password must be between 8 and 100 characters.'],
  ])('%s', (password, failure) => expect(passwordRuleFailure(password)).toBe(failure));

  it('refuses a new password equal to the current one, and a different confirmation', () => {
    expect(checkPasswordChange({ current: 'Abcdefgh1', next: 'Abcdefgh1', confirm: 'Abcdefgh1' })).toEqual({
      next: 'New password must be different from the current one.',
    });
    expect(checkPasswordChange({ current: 'x', next: 'Abcdefgh1', confirm: 'Abcdefgh2' })).toEqual({ confirm: 'Passwords do not match.' });
    expect(checkPasswordChange({ current: '', next: '', confirm: '' })).toEqual({
      current: 'Enter your current password.',
      next: 'Enter a new password.',
      confirm: 'Re-enter your new password.',
    });
  });

  it.each([
    ['The current password is wrong', 'current'],
    ['The new passwords do not match', 'confirm'],
    ['Password must contain a digit', 'next'],
    ['Too many attempts', 'form'],
  ])('puts "%s" under %s', (message, field) => expect(passwordMessageField(message)).toBe(field));
});

describe('checkProfile', () => {
  const form = { firstName: 'Ada', lastName: 'Park', username: 'ada', email: 'ada@example.test', phone: '7700900123', countryId: 'gb' };
  it.each([
    ['a complete form', {}, {}],
    ['a short number', { phone: '77009' }, { phone: 'Phone number must be 10 digits.' }],
    ['no country', { countryId: '' }, { countryId: 'Please select a country.' }],
    ['an empty username', { username: ' ' }, { username: 'Username is required' }],
  ])('%s', (_name, change, failures) => expect(checkProfile({ ...form, ...change }, uk)).toEqual(failures));

  it.each([
    ['This username is already taken', 'username'],
    ['country_id does not name a known country', 'phone'],
    ['Something else', 'form'],
  ])('puts "%s" under %s', (message, field) => expect(profileMessageField(message)).toBe(field));
});

describe('confirmsEmail', () => {
  it.each([
    ['ada@example.test', true],
    [' ADA@Example.test ', true],
    ['ada@example.tes', false],
    ['', false],
  ])('%s', (typed, ok) => expect(confirmsEmail(typed, 'ada@example.test')).toBe(ok));
});
