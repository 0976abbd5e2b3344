// Build settings. A developer build points at devserver on loopback; a
// release build is given the real values through VITE_* variables.
import { version as buildVersion } from './package.json';

const env = import.meta.env;

function setting(value: string | undefined, fallback: string): string {
  return value && value.trim() !== '' ? value.trim() : fallback;
}

const site = setting(env.VITE_SITE_URL, 'http://127.0.0.1:4800/site').replace(/\/+$/, '');

export const config = {
  /** Base URL of the authentication server. */
  authServerUrl: setting(env.VITE_AUTH_SERVER_URL, 'http://127.0.0.1:4800'),
  /** Base URL of the static update server. */
  updateServerUrl: setting(env.VITE_UPDATE_SERVER_URL, 'http://127.0.0.1:4800'),
  /** This application's identifier at the authentication server. */
  appId: setting(env.VITE_APP_ID, '6f1c2a4e-8b7d-4c3a-9e51-2d0b7a9c4f10'),
  /** OAuth client of this application. */
  oauthClientId: setting(env.VITE_OAUTH_CLIENT_ID, 'tavrix-front'),
  /** The maker's web site (help, legal pages). */
  siteUrl: site,
  /** Support address shown on help and contact pages. */
  supportEmail: setting(env.VITE_SUPPORT_EMAIL, 'support@tavrix.test'),

  // ── The maker's details for the help, contact and profile pages ──
  /** This build's version, shown where no host reports one. */
  buildVersion: setting(env.VITE_APP_VERSION, buildVersion),
  salesEmail: setting(env.VITE_SALES_EMAIL, 'sales@tavrix.test'),
  companyName: setting(env.VITE_COMPANY_NAME, 'Omberly'),
  supportHours: setting(env.VITE_SUPPORT_HOURS, 'Monday to Friday, 9:00–17:00 (UTC)'),
  businessDays: setting(env.VITE_BUSINESS_DAYS, 'Monday – Friday'),
  businessHours: setting(env.VITE_BUSINESS_HOURS, '9:00 – 17:00 (UTC)'),
  privacyUrl: setting(env.VITE_PRIVACY_URL, `${site}/privacy.html`),
  termsUrl: setting(env.VITE_TERMS_URL, `${site}/terms.html`),
  dataDeletionUrl: setting(env.VITE_DATA_DELETION_URL, `${site}/data-deletion.html`),
  /** The maker's guide to the knowledge base ("Learn More"). */
  docsUrl: setting(env.VITE_DOCS_URL, `${site}/docs.html`),
  /** The application's App Store id, for "Rate the App". */
  appStoreId: setting(env.VITE_APP_STORE_ID, '0000000000'),
  socialPages: {
    linkedin: setting(env.VITE_LINKEDIN_URL, 'https://www.linkedin.com/'),
    facebook: setting(env.VITE_FACEBOOK_URL, 'https://www.facebook.com/'),
    instagram: setting(env.VITE_INSTAGRAM_URL, 'https://www.instagram.com/'),
    x: setting(env.VITE_X_URL, 'https://x.com/'),
    youtube: setting(env.VITE_YOUTUBE_URL, 'https://www.youtube.com/'),
  },
  /** Map tiles of the address picker ({z}, {x}, {y} are filled in). */
  mapTileUrl: setting(env.VITE_MAP_TILE_URL, 'https://tile.openstreetmap.org/{z}/{x}/{y}.png'),
  /** Attribution shown on the map, as the tile provider asks. */
  mapAttribution: setting(env.VITE_MAP_ATTRIBUTION, '&copy; OpenStreetMap contributors'),
} as const;
