// @vitest-environment-options {"url": "https://desk.example.test/acme/tickets"}
import { expect, it, vi } from 'vitest';
import { clearSession, storeTokens } from './store';

it('marks the token cookies Secure on https', () => {
  const proto = Object.getOwnPropertyDescriptor(Document.prototype, 'cookie')!;
  const set = vi.fn((v: string) => proto.set!.call(document, v));
  Object.defineProperty(document, 'cookie', { configurable: true, get: () => proto.get!.call(document), set });
  try {
    storeTokens('acc', 'ref');
    clearSession();
  } finally {
    delete (document as unknown as Record<string, unknown>).cookie;
  }
  const writes = set.mock.calls.map((c) => c[0]);
  expect(writes[0]).toBe('access_token=acc; path=/; max-age=2592000; SameSite=Lax; Secure');
  expect(writes.slice(2)).toEqual([
    'access_token=; path=/; max-age=0; SameSite=Lax; Secure',
    'refresh_token=; path=/; max-age=0; SameSite=Lax; Secure',
    'app_access_token=; path=/; max-age=0; SameSite=Lax; Secure',
  ]);
});
