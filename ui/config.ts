// Build settings. A developer build points at devserver on loopback; a
// release build is given the real values through VITE_* variables.
const env = import.meta.env;

function setting(value: string | undefined, fallback: string): string {
  return value && value.trim() !== '' ? value.trim() : fallback;
}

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
  siteUrl: setting(env.VITE_SITE_URL, 'http://127.0.0.1:4800/site'),
  /** Support address shown on help and contact pages. */
  supportEmail: setting(env.VITE_SUPPORT_EMAIL, 'support@tavrix.test'),
  /** Map tiles of the address picker ({z}, {x}, {y} are filled in). */
  mapTileUrl: setting(env.VITE_MAP_TILE_URL, 'https://tile.openstreetmap.org/{z}/{x}/{y}.png'),
  /** Attribution shown on the map, as the tile provider asks. */
  mapAttribution: setting(env.VITE_MAP_ATTRIBUTION, '&copy; OpenStreetMap contributors'),
} as const;
