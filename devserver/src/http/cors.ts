// Only the application's own origins may call the servers from a page.
export const APP_ORIGINS = [
  'io.omberly.tavrix://localhost',
  'http://127.0.0.1:5173',
  'http://localhost:5173',
  'http://127.0.0.1:4173',
  'http://localhost:4173',
] as const;

/** The web build's origins (each has its "/auth/callback" redirect URI). */
export const WEB_ORIGINS = APP_ORIGINS.filter((o) => o.startsWith('http'));

export function corsHeaders(origin: string | undefined, allowed: ReadonlySet<string>): Record<string, string> | null {
  if (!origin || !allowed.has(origin)) return null;
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Credentials': 'true',
    Vary: 'Origin',
  };
}

export const PREFLIGHT_HEADERS = {
  'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type, Accept',
  'Access-Control-Max-Age': '600',
};
