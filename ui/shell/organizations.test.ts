import { describe, expect, it, vi } from 'vitest';
import { fakeFetch, json, jwt, setPath } from '../session/testSupport';
import { getOrganization, storeTokens } from '../session/store';
import { directoryList, readOrganizationDirectory, switchOrganization } from './organizations';
import * as navigation from './navigation';

const harbor = { id: 'org-h', name: 'Harbor', nick_name: 'harbor', server_url: 'http://127.0.0.1:4802' };

describe('organization directory', () => {
  it.each([
    [[harbor], [harbor]],
    [{ data: [harbor] }, [harbor]],
    [{ data: harbor }, [harbor]],
    [{ data: null }, []],
    ['nope', []],
  ])('reads %j as a list', (body, list) => {
    expect(directoryList(body)).toEqual(list);
  });

  it('asks the authentication server for this application and fails on a refusal', async () => {
    const net = fakeFetch(() => json(500, { success: false }));
    await expect(readOrganizationDirectory()).rejects.toThrow('500');
    expect(new URL(net.sent[0].url).pathname).toMatch(/^\/api\/organization\/app\/[0-9a-f-]+$/);
  });
});

describe('switchOrganization', () => {
  it('does nothing for the current organization', async () => {
    const net = fakeFetch(() => json(200, { token: 'x' }));
    const go = vi.spyOn(navigation, 'navigateTo').mockResolvedValue();
    setPath('/harbor/tickets');
    await switchOrganization(harbor);
    expect(net.sent).toHaveLength(0);
    expect(go).not.toHaveBeenCalled();
    expect(getOrganization('harbor')).toBeNull();
  });

  it('stores the record, mints its organization token and opens its dashboard, even when minting fails', async () => {
    storeTokens(jwt({ sub: 'u1' }), 'refresh');
    const net = fakeFetch(() => json(403, { success: false }));
    const go = vi.spyOn(navigation, 'navigateTo').mockResolvedValue();
    setPath('/northwind/dashboard');
    await switchOrganization(harbor);
    expect(getOrganization('harbor')).toMatchObject({ id: 'org-h' });
    expect(net.to('/api/auth/validate-user-details')[0].url).toContain('organization_id=org-h');
    expect(go).toHaveBeenCalledWith('/harbor/dashboard');
  });
});
