import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { fakeTenant, NICK, seedSession, SERVER } from '../../tickets/testing/fakeTenant';
import { storage } from './storageService';

beforeEach(seedSession);
afterEach(() => vi.unstubAllGlobals());

it.each([
  [0, '/api/organizations/org-1/storage?top=0'],
  [10, '/api/organizations/org-1/storage?top=10'],
])('the usage with the top %i attachments carries the organization in its path', async (top, url) => {
  const t = fakeTenant(() => ({ body: { success: true, data: { used_bytes: 1 } } }));
  const answer = await storage.usage(NICK, top);
  expect(t.calls().map((r) => r.url.href.replace(SERVER, ''))).toEqual([url]);
  expect(answer.body.data?.used_bytes).toBe(1);
});
