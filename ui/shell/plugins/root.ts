import type { RootPlugin } from '../extensions';
import { startSessionWatch } from '../../session/watch';
import { startSessionSync } from '../../session/tabs';
import { oauthDeepLinkPlugin } from '../../account/routes';
import { updateBannerPlugin } from '../update/plugin';

/**
 * Services the root layout starts once per window, and banners shown above every screen.
 * Add a feature here by importing its plugin object and listing it.
 */
export const rootPlugins: RootPlugin[] = [
  // Web only: notices a server session that ended elsewhere.
  { name: 'session watch', start: startSessionWatch },
  // Native only: sign-in callbacks that come back through the URL scheme.
  oauthDeepLinkPlugin,
  // Desktop only: the update offer, checked 8 s after start and then every 6 hours.
  updateBannerPlugin,
  // Sign-outs and organization switches of the origin's other tabs.
  { name: 'session sync', start: startSessionSync },
];
