import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { navigateTo } from '../shell/navigation';
import { announceOrganization, startSessionSync } from './tabs';
import { setPath } from './testSupport';

vi.mock('../shell/navigation', () => ({ navigateTo: vi.fn(async () => undefined), setRouter: vi.fn() }));

/** What another tab's change of local storage looks like to this one. */
function storageChange(key: string | null, oldValue: string | null, newValue: string | null) {
  window.dispatchEvent(new StorageEvent('storage', { key, oldValue, newValue, storageArea: localStorage }));
}

/** A second tab of the origin: a channel of the same name. */
function otherTab() {
  return new BroadcastChannel('tavrix:session');
}

let stop: () => void = () => undefined;
beforeEach(() => vi.mocked(navigateTo).mockClear());
afterEach(() => stop());

const nextMessage = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('a sign-out in another tab', () => {
  it.each([
    ['a workspace page', '/acme/tickets/t1', 'refresh_token', true],
    ['a workspace page, all storage cleared', '/acme/dashboard', null, true],
    ['the start page', '/', 'refresh_token', false],
    ['sign-in', '/login', 'refresh_token', false],
    ['sign-up', '/signup', 'refresh_token', false],
  ] as const)('on %s leaves for the start page: %s', (_name, path, key, leaves) => {
    setPath(path);
    stop = startSessionSync();
    storageChange(key, 'old-refresh', null);
    if (leaves) expect(navigateTo).toHaveBeenCalledWith('/', { replace: true });
    else expect(navigateTo).not.toHaveBeenCalled();
  });

  it('is not taken for a rotation of the tokens or a change of another key', () => {
    setPath('/acme/dashboard');
    stop = startSessionSync();
    storageChange('refresh_token', 'r1', 'r2');
    storageChange('app_access_token', 'org', null);
    expect(navigateTo).not.toHaveBeenCalled();
  });
});

describe('an organization switch in another tab', () => {
  it.each([
    ['another organization’s workspace', '/acme/tickets', 'globex', '/globex/dashboard'],
    ['the same organization', '/globex/tickets', 'globex', null],
    ['a page outside the workspaces', '/login', 'globex', null],
  ] as const)('reaches %s', async (_name, path, nick, target) => {
    setPath(path);
    stop = startSessionSync();
    const tab = otherTab();
    tab.postMessage({ type: 'organization', nick });
    await nextMessage();
    tab.close();
    if (target) expect(navigateTo).toHaveBeenCalledWith(target, { replace: false });
    else expect(navigateTo).not.toHaveBeenCalled();
  });

  it('is announced to the other tabs, not to the one that switched', async () => {
    setPath('/acme/tickets');
    stop = startSessionSync();
    const tab = otherTab();
    const heard: unknown[] = [];
    tab.onmessage = (e) => heard.push(e.data);
    announceOrganization('globex');
    await nextMessage();
    tab.close();
    expect(heard).toEqual([{ type: 'organization', nick: 'globex' }]);
    expect(navigateTo).not.toHaveBeenCalled();
  });
});
