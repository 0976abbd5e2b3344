import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeTenant, NICK, ORG_ID, seedSession } from '../tickets/testing/fakeTenant';
import { contacts } from './contactsService';

beforeEach(seedSession);
afterEach(() => vi.unstubAllGlobals());

describe('contacts family', () => {
  it.each([
    ['list', () => contacts.list(NICK, 0, 3, 10), 'GET', '/api/contacts', { types: '0', page: '3', limit: '10' }],
    ['search with text', () => contacts.search(NICK, 0, 'ann & co', 1, 10), 'GET', '/api/contacts/search', { types: '0', q: 'ann & co' }],
    ['search of empty text', () => contacts.search(NICK, 1, '', 1, 10), 'GET', '/api/contacts/search', { types: '1', q: null }],
    ['search keeps spaces', () => contacts.search(NICK, 1, '  ', 1, 10), 'GET', '/api/contacts/search', { q: '  ' }],
    ['filter of blank text', () => contacts.filter(NICK, 1, '   ', 1, 10), 'GET', '/api/contacts/filter', { types: '1', q: null }],
    ['read', () => contacts.get(NICK, 'a/b'), 'GET', '/api/contacts/a%2Fb', {}],
    ['overview', () => contacts.overview(NICK, 'c1'), 'GET', '/api/contacts/overview/c1', {}],
    ['delete', () => contacts.delete(NICK, 'c1'), 'DELETE', '/api/contacts/c1', {}],
    ['next code', () => contacts.nextCode(NICK, 2), 'GET', '/api/contacts/code', { type: '2' }],
    ['associations', () => contacts.associations(NICK, 'c1'), 'GET', '/api/associated-contacts/contact/c1', {}],
    ['remove association', () => contacts.removeAssociation(NICK, 'a1'), 'DELETE', '/api/associated-contacts/a1', {}],
  ])('%s', async (_what, run, method, path, query: Record<string, string | null>) => {
    const tenant = fakeTenant(() => ({ body: { success: true } }));
    await run();
    const [req] = tenant.calls();
    expect(req.method).toBe(method);
    expect(req.path).toBe(path);
    expect(req.url.searchParams.get('organization_id')).toBe(ORG_ID);
    for (const [k, v] of Object.entries(query)) expect(req.url.searchParams.get(k), k).toBe(v);
  });

  it('sends association bodies', async () => {
    const tenant = fakeTenant(() => ({ body: { success: true } }));
    await contacts.addAssociation(NICK, { contact_id: 'a', associated_id: 'b', related_name: 'Manager' });
    await contacts.updateAssociation(NICK, 'x1', 'Spouse');
    const [add, change] = tenant.calls();
    expect([add.method, add.path, add.body]).toEqual(['POST', '/api/associated-contacts', { contact_id: 'a', associated_id: 'b', related_name: 'Manager' }]);
    expect([change.method, change.path, change.body]).toEqual(['PUT', '/api/associated-contacts/x1', { related_name: 'Spouse' }]);
  });

  it('reads the record, the overview and the associations into their types, failures too', async () => {
    fakeTenant((req) =>
      req.path.includes('overview')
        ? { body: { success: true, data: { display_name: 'Ann', stats: { total_tickets: '4' } } } }
        : req.path.startsWith('/api/associated-contacts')
          ? { body: { success: true, data: { items: [{ id: 7, contact_id: 'c1', associated_id: 'c2', related_name: 'Manager' }] } } }
          : { status: 404, body: { success: false, message: 'Contact not found' } },
    );
    const overview = await contacts.overview(NICK, 'c1');
    expect([overview.value.display_name, overview.value.stats.total_tickets, overview.value.stats.last_activity]).toEqual(['Ann', 4, '-']);
    const [association] = (await contacts.associations(NICK, 'c1')).value;
    expect([association.id, association.associated_id, association.contact.display_name]).toEqual(['7', 'c2', '']);
    const missing = await contacts.get(NICK, 'c9');
    expect([missing.success, missing.body.message, missing.value.id, missing.value.emails]).toEqual([false, 'Contact not found', '', []]);
  });

  it('throws "Organization not found" for an unknown nickname before sending', async () => {
    const tenant = fakeTenant(() => ({ body: { success: true } }));
    await expect(contacts.list('nobody', 0, 1, 10)).rejects.toThrow('Organization not found');
    expect(tenant.requests).toHaveLength(0);
  });
});
