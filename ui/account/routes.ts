import type { RouteObject } from 'react-router';
import type { RootPlugin } from '../shell/extensions';
import { listenForOAuthDeepLinks } from '../session/oauth/deeplink';

/** The start page, at the root's index. */
export const startRoute: RouteObject = { index: true, lazy: () => import('./StartPage') };

/** Sign-in and organization creation, outside the workspace. */
export const accountRoutes: RouteObject[] = [
  { path: 'login', lazy: () => import('./LoginPage') },
  { path: 'auth/callback', lazy: () => import('./AuthCallbackPage') },
  { path: 'organization/create', lazy: () => import('./CreateOrganizationPage') },
  { path: 'otp', lazy: () => import('./OtpPage') },
  { path: 'forgot-password', lazy: () => import('./ForgotPasswordPage') },
  { path: 'reset-password', lazy: () => import('./ResetPasswordPage') },
];

/** Registration, inside the sign-up layout. */
export const signUpRoutes: RouteObject[] = [{ path: 'signup', lazy: () => import('./SignUpPage') }];

/** Sign-in callbacks that come back as deep links (native platforms only). */
export const oauthDeepLinkPlugin: RootPlugin = { name: 'sign-in deep links', start: listenForOAuthDeepLinks };
