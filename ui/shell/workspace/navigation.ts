import { humanize, pathSegments } from '../titles';

export interface NavEntry {
  label: string;
  /** Target under /{nick}. */
  to: string;
  active: (segments: string[]) => boolean;
}

const second =
  (...names: string[]) =>
  (s: string[]) =>
    names.includes(s[1]);

export const sidebarEntries: NavEntry[] = [
  { label: 'Dashboard', to: '/dashboard', active: (s) => s.length < 2 || s[1] === 'dashboard' },
  { label: 'Tickets', to: '/tickets', active: second('tickets') },
  { label: 'Contacts', to: '/contacts', active: second('contacts') },
  { label: 'Orgs', to: '/organizations', active: second('organizations') },
  { label: 'Reports', to: '/reports/ticket', active: second('reports') },
  {
    label: 'Settings',
    to: '/account',
    active: second('account', 'agents', 'roles', 'ticket-status', 'sla-policies', 'insights', 'settings', 'knowledge-base', 'storage', 'tickets-v2'),
  },
];

const anySegment = (name: string) => (s: string[]) => s.includes(name);

export const bottomBarEntries: NavEntry[] = [
  { label: 'Dashboard', to: '/dashboard', active: anySegment('dashboard') },
  { label: 'Tickets', to: '/tickets', active: anySegment('tickets') },
  { label: 'Contacts', to: '/contacts', active: anySegment('contacts') },
  { label: 'Orgs', to: '/organizations', active: anySegment('organizations') },
  { label: 'You', to: '/account', active: anySegment('account') },
];

const TOP_LEVEL = ['dashboard', 'tickets', 'contacts', 'organizations', 'account'];

/** The back button is hidden on the five top-level pages. */
export function isTopLevelPage(pathname: string): boolean {
  const s = pathSegments(pathname);
  return s.length === 2 && TOP_LEVEL.includes(s[1]);
}

/** A ticket's own page: "/{nick}/tickets/{id}" (not the creation page). */
export function isTicketDetail(pathname: string): boolean {
  const s = pathSegments(pathname);
  return s.length === 3 && s[1] === 'tickets' && s[2] !== 'create';
}

/** The target of the narrow header's "Create" button for the current section, if any. */
export function createTarget(pathname: string): string | null {
  const s = pathSegments(pathname);
  switch (s[1]) {
    case 'tickets':
      return '/tickets/create';
    case 'contacts':
      return '/contacts/new';
    case 'organizations':
      return '/organizations/new';
    default:
      return null;
  }
}

const CRUMB_LABELS: Record<string, string> = {
  dashboard: 'Dashboard',
  tickets: 'Tickets',
  organizations: 'Organizations',
  contacts: 'Contacts',
  agents: 'Agents',
  roles: 'Roles',
  'sla-policies': 'SLA Policies',
  'ticket-status': 'Ticket Status',
  create: 'New',
  edit: 'Edit',
  settings: 'Settings',
  insights: 'Insights',
};

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export interface Crumb {
  label: string;
  href: string;
}

/** Breadcrumbs of a workspace path: the nickname and UUID-shaped segments are skipped. */
export function breadcrumbs(pathname: string, search: string): Crumb[] {
  const raw = pathname.split('/').filter((s) => s !== '');
  const segments = pathSegments(pathname);
  const query = new URLSearchParams(search);
  const number = query.get('number');
  const title = query.get('title');
  const crumbs: Crumb[] = [];
  segments.forEach((segment, index) => {
    if (index === 0 || UUID.test(segment)) return;
    let label = CRUMB_LABELS[segment];
    if (!label) label = number && title ? `${number} · ${title}` : humanize(segment, /-/g);
    crumbs.push({ label, href: '/' + raw.slice(0, index + 1).join('/') });
  });
  return crumbs;
}
