import type { RouteObject } from 'react-router';

/** The user's own profile and preferences, relative to "/{nick}". */
export const profileRoutes: RouteObject[] = [
  { path: 'profile', lazy: () => import('./ProfileHub') },
  { path: 'profile/edit-profile', lazy: () => import('./EditProfilePage') },
  { path: 'profile/change-avatar', lazy: () => import('./ChangeAvatarPage') },
  { path: 'profile/change-password', lazy: () => import('./ChangePasswordPage') },
  { path: 'profile/delete-account', lazy: () => import('./DeleteAccountPage') },
  { path: 'profile/language', lazy: () => import('./LanguagePage') },
  { path: 'profile/notifications', lazy: () => import('./NotificationsPage') },
];
