import { describe, expect, it } from 'vitest';
import { claimName, displayName, roleOf } from './identity';

describe('names in the menus', () => {
  it.each([
    [{ first_name: ' Ada ', last_name: 'Lovelace', username: 'ada' }, { username: 'token-ada' }, 'Ada Lovelace'],
    [{ first_name: '', last_name: '', username: 'ada' }, { username: 'token-ada' }, 'ada'],
    [null, { name: 'Ada from token' }, 'Ada from token'],
    [null, null, 'User'],
  ])('user %j and claims %j show %s', (user, claims, name) => {
    expect(displayName(user, claims)).toBe(name);
  });

  it('reads the token claims for the menu page, with defaults', () => {
    expect(claimName({ username: 'demo', name: 'Demo' })).toBe('demo');
    expect(claimName({ name: 'Demo' })).toBe('Demo');
    expect(claimName(null)).toBe('User');
    expect(roleOf({ role: 'Owner' })).toBe('Owner');
    expect(roleOf({})).toBe('Agent');
  });
});
