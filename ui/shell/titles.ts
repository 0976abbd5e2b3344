function decode(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** Splits a path into its non-empty, percent-decoded segments. */
export function pathSegments(pathname: string): string[] {
  return pathname
    .split('/')
    .filter((s) => s !== '')
    .map(decode);
}

/** Turns "help-support" or "api_integration" into "Help Support" / "Api Integration". */
export function humanize(segment: string, separators = /[-_]/g): string {
  return segment
    .replace(separators, ' ')
    .split(' ')
    .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
    .join(' ');
}

function settingsTitle(segments: string[]): string {
  const [section, page] = [segments[2], segments[3]];
  if (page === 'custom-fields') {
    if (section === 'ticket') return 'Ticket Custom Fields';
    if (section === 'contact') return 'Contact Custom Fields';
    if (section === 'organization') return 'Organization Custom Fields';
  }
  if (section === 'ticket' && page === 'badges') return 'Ticket Badges';
  if (section === 'ticket' && page === 'saved-replies') return 'Saved Replies';
  if (section === 'attribute') return 'Attributes';
  return 'Settings';
}

/** The page title of a path; empty for the start page. */
export function pageTitle(pathname: string): string {
  const s = pathSegments(pathname);
  if (s.length === 0) return '';
  if (s[0] === 'login') return 'Login';
  if (s[0] === 'signup') return 'Sign Up';
  if (s[0] === 'otp') return 'OTP';
  if (s.length === 2 && s[0] === 'organization' && s[1] === 'create') return 'Create Organization';
  const deep = s.length >= 3;
  switch (s[1]) {
    case 'dashboard':
      return 'Dashboard';
    case 'tickets':
      return deep ? 'Ticket' : 'Tickets';
    case 'contacts':
      if (s[2] === 'new') return 'Create Contact';
      return deep ? 'Contact' : 'Contacts';
    case 'organizations':
      if (s[2] === 'new') return 'Create Organization';
      return deep ? 'Organization' : 'Organizations';
    case 'roles':
      return deep ? 'Role' : 'Roles';
    case 'ticket-status':
      return 'Ticket Status';
    case 'sla-policies':
      return deep ? 'SLA Policy' : 'SLA Policies';
    case 'settings':
      return settingsTitle(s);
    default:
      return humanize(s[s.length - 1]);
  }
}

/** The window and document title: "{title} | Tavrix", or "Tavrix" alone. */
export function documentTitle(pathname: string): string {
  const s = pathSegments(pathname);
  // The help pages carry their own window titles.
  if (s.length === 2 && s[1] === 'help-support') return 'Help & Support · Tavrix';
  if (s.length === 2 && s[1] === 'contact-us') return 'Contact Us · Tavrix';
  const title = pageTitle(pathname);
  return title ? `${title} | Tavrix` : 'Tavrix';
}
