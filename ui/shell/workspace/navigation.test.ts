import { describe, expect, it } from 'vitest';
import { breadcrumbs, bottomBarEntries, isTicketDetail, isTopLevelPage, sidebarEntries } from './navigation';
import { pathSegments } from '../titles';

const labels = (path: string, search = '') => breadcrumbs(path, search).map((c) => c.label);

describe('breadcrumbs', () => {
  it('skips the nickname and UUID-shaped segments, linking each crumb to its own path', () => {
    const crumbs = breadcrumbs('/acme/contacts/3F2504E0-4F89-11D3-9A0C-0305E82C3301/edit', '');
    expect(crumbs).toEqual([
      { label: 'Contacts', href: '/acme/contacts' },
      { label: 'Edit', href: '/acme/contacts/3F2504E0-4F89-11D3-9A0C-0305E82C3301/edit' },
    ]);
  });

  it('names a ticket page by the number and title in its query', () => {
    expect(labels('/acme/tickets/1234', '?number=T-12&title=Printer&status=Open')).toEqual(['Tickets', 'T-12 · Printer']);
  });

  it('capitalises unknown segments and needs both number and title', () => {
    expect(labels('/acme/help-support')).toEqual(['Help Support']);
    expect(labels('/acme/tickets/1234', '?number=T-12')).toEqual(['Tickets', '1234']);
    expect(labels('/acme/sla-policies/create')).toEqual(['SLA Policies', 'New']);
    expect(breadcrumbs('/acme/knowledge-base/getting%20started', '')[1]).toEqual({ label: 'Getting Started', href: '/acme/knowledge-base/getting%20started' });
  });
});

describe('navigation highlighting', () => {
  const activeSidebar = (path: string) => sidebarEntries.filter((e) => e.active(pathSegments(path))).map((e) => e.label);
  const activeBottom = (path: string) => bottomBarEntries.filter((e) => e.active(pathSegments(path))).map((e) => e.label);

  it.each([
    ['/acme', ['Dashboard']],
    ['/acme/dashboard', ['Dashboard']],
    ['/acme/tickets/9', ['Tickets']],
    ['/acme/organizations/view', ['Orgs']],
    ['/acme/reports/agents', ['Reports']],
    ['/acme/tickets-v2', ['Settings']],
    ['/acme/storage', ['Settings']],
    ['/acme/profile', []],
  ])('sidebar on %s highlights %j', (path, expected) => {
    expect(activeSidebar(path)).toEqual(expected);
  });

  it('bottom bar matches any segment', () => {
    expect(activeBottom('/acme/account')).toEqual(['You']);
    expect(activeBottom('/acme/reports/tickets')).toEqual(['Tickets']);
  });

  it('knows the top-level pages and the ticket page', () => {
    expect(isTopLevelPage('/acme/tickets')).toBe(true);
    expect(isTopLevelPage('/acme/tickets/4')).toBe(false);
    expect(isTopLevelPage('/acme/agents')).toBe(false);
    expect(isTicketDetail('/acme/tickets/4')).toBe(true);
    expect(isTicketDetail('/acme/tickets/create')).toBe(false);
  });
});
