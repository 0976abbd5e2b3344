import type { RouteObject } from 'react-router';

/** Help & Support and Contact Us, relative to "/{nick}". */
export const helpRoutes: RouteObject[] = [
  { path: 'help-support', lazy: () => import('./HelpSupportPage') },
  { path: 'contact-us', lazy: () => import('./ContactUsPage') },
];
