import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeTenant, NICK, seedSession, SERVER } from '../../tickets/testing/fakeTenant';
import { paletteSources } from './sources';

beforeEach(seedSession);
afterEach(() => vi.unstubAllGlobals());

describe('palette sources', () => {
  it('ask each category in order, with its own query', async () => {
    const t = fakeTenant(() => ({ body: { success: true, data: { items: [] } } }));
    for (const source of paletteSources) await source.fetch(NICK, 'ann', new AbortController().signal);
    expect(t.calls().map((r) => r.url.href.replace(SERVER, ''))).toEqual([
      '/api/tickets/search?q=ann&filter_type=all&page=1&limit=10&organization_id=org-1',
      '/api/contacts/search?page=1&limit=8&types=0&q=ann&organization_id=org-1',
      '/api/contacts/search?page=1&limit=8&types=1&q=ann&organization_id=org-1',
      '/api/contacts/search?page=1&limit=8&types=2&q=ann&organization_id=org-1',
      '/api/organizations/org-1/agent?page=1&limit=6&q=ann',
      '/api/ticket-status?page=1&limit=50&organization_id=org-1',
    ]);
  });

  it('count a refused answer as a failure of the category', async () => {
    fakeTenant(() => ({ status: 500, body: { success: false } }));
    await expect(paletteSources[0].fetch(NICK, 'ann', new AbortController().signal)).rejects.toThrow(/500/);
  });
});
