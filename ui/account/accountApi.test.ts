import { describe, expect, it } from 'vitest';
import { codeVerifiedOf, emailChangedOf } from './accountApi';

describe('the account answers', () => {
  it.each([
    [{ email: 'a@x.io', code_sent: false }, 'a@x.io', false],
    [{ data: { email: 'b@x.io', code_sent: false } }, 'b@x.io', false],
    [{ email: ' ', data: { email: 'b@x.io' }, code_sent: null }, 'b@x.io', true],
    [{ code_sent: 'no' }, null, true],
    ['refused', null, true],
  ])('reads the changed address of %j as %j, code sent: %s', (body, email, sent) => {
    expect(emailChangedOf(body)).toMatchObject({ email, code_sent: sent });
  });

  it('takes the tokens and the refusal text of a code check', () => {
    expect(codeVerifiedOf({ access_token: 'a', refresh_token: 'r' })).toEqual({
      access_token: 'a',
      refresh_token: 'r',
      error: null,
      message: null,
      errors: null,
    });
    expect(codeVerifiedOf({ error: 'Invalid OTP', access_token: 7 })).toMatchObject({ error: 'Invalid OTP', access_token: null });
  });
});
