import { describe, expect, it } from 'vitest';
import { documentTitle, pageTitle } from './titles';

describe('page titles', () => {
  it.each([
    ['/', ''],
    ['/login', 'Login'],
    ['/signup', 'Sign Up'],
    ['/otp', 'OTP'],
    ['/organization/create', 'Create Organization'],
    ['/acme/dashboard', 'Dashboard'],
    ['/acme/tickets', 'Tickets'],
    ['/acme/tickets/42', 'Ticket'],
    ['/acme/tickets/create', 'Ticket'],
    ['/acme/contacts', 'Contacts'],
    ['/acme/contacts/new', 'Create Contact'],
    ['/acme/contacts/view', 'Contact'],
    ['/acme/contacts/12', 'Contact'],
    ['/acme/organizations', 'Organizations'],
    ['/acme/organizations/new', 'Create Organization'],
    ['/acme/organizations/view', 'Organization'],
    ['/acme/roles', 'Roles'],
    ['/acme/roles/7', 'Role'],
    ['/acme/ticket-status/new', 'Ticket Status'],
    ['/acme/sla-policies', 'SLA Policies'],
    ['/acme/sla-policies/3', 'SLA Policy'],
    ['/acme/settings/ticket/custom-fields', 'Ticket Custom Fields'],
    ['/acme/settings/ticket/saved-replies', 'Saved Replies'],
    ['/acme/settings/contact/custom-fields', 'Contact Custom Fields'],
    ['/acme/settings/organization/custom-fields', 'Organization Custom Fields'],
    ['/acme/settings/ticket/badges', 'Ticket Badges'],
    ['/acme/settings/attribute', 'Attributes'],
    ['/acme/settings/api-integration', 'Settings'],
    ['/acme/help-support', 'Help Support'],
    ['/acme/reports/agent_report', 'Agent Report'],
    ['/forgot-password', 'Forgot Password'],
  ])('%s is titled "%s"', (path, title) => {
    expect(pageTitle(path)).toBe(title);
  });

  it('adds the product name, or shows it alone', () => {
    expect(documentTitle('/acme/dashboard')).toBe('Dashboard | Tavrix');
    expect(documentTitle('/')).toBe('Tavrix');
  });

  it.each([
    ['/acme/help-support', 'Help & Support · Tavrix'],
    ['/acme/contact-us', 'Contact Us · Tavrix'],
  ])('gives the help page %s its own window title', (path, title) => expect(documentTitle(path)).toBe(title));
});
