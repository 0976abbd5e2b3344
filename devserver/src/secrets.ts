// Signing secrets: one for the authentication server, one per tenant server.
// Generated on first use of a data directory and kept there (owner-only file);
// in memory mode they live only as long as the process.
import { generateKeyPairSync, randomBytes, type JsonWebKey } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export interface Secrets {
  auth: Buffer;
  tenants: Buffer[];
  /** The messaging channel's webhook verify token, app secret and access token (development defaults). */
  whatsapp: { verifyToken: string; appSecret: string; accessToken: string };
  /** The web push application key pair (P-256, JWK) the tenant servers hand to browsers. */
  webPush: { publicKey: JsonWebKey; privateKey: JsonWebKey };
}

function webPushKeys(stored: Secrets['webPush'] | undefined): Secrets['webPush'] {
  if (stored?.publicKey?.x && stored.privateKey?.d) return stored;
  const pair = generateKeyPairSync('ec', { namedCurve: 'prime256v1' });
  return { publicKey: pair.publicKey.export({ format: 'jwk' }), privateKey: pair.privateKey.export({ format: 'jwk' }) };
}

type StoredWhatsApp = Partial<Secrets['whatsapp']>;

function whatsappSecrets(stored: StoredWhatsApp | undefined): Secrets['whatsapp'] {
  const token = () => randomBytes(24).toString('base64url');
  return { verifyToken: stored?.verifyToken ?? token(), appSecret: stored?.appSecret ?? token(), accessToken: stored?.accessToken ?? token() };
}

export function loadSecrets(dataDir: string | null, tenantCount: number): Secrets {
  const fresh = () => randomBytes(32);
  if (!dataDir)
    return { auth: fresh(), tenants: Array.from({ length: tenantCount }, fresh), whatsapp: whatsappSecrets(undefined), webPush: webPushKeys(undefined) };
  const file = join(dataDir, 'secrets.json');
  let stored: { auth?: string; tenants?: string[]; whatsapp?: StoredWhatsApp; webPush?: Secrets['webPush'] } = {};
  if (existsSync(file)) {
    try {
      stored = JSON.parse(readFileSync(file, 'utf8'));
    } catch {
      throw new Error(`Cannot read ${file}; remove it to generate new signing secrets`);
    }
  }
  const auth = stored.auth ? Buffer.from(stored.auth, 'base64') : fresh();
  const tenants = Array.from({ length: tenantCount }, (_, i) => (stored.tenants?.[i] ? Buffer.from(stored.tenants[i], 'base64') : fresh()));
  const whatsapp = whatsappSecrets(stored.whatsapp);
  const webPush = webPushKeys(stored.webPush);
  const changed =
    webPush !== stored.webPush ||
    !stored.auth ||
    (stored.tenants?.length ?? 0) < tenantCount ||
    !stored.whatsapp?.verifyToken ||
    !stored.whatsapp.appSecret ||
    !stored.whatsapp.accessToken;
  if (changed) {
    writeFileSync(file, JSON.stringify({ auth: auth.toString('base64'), tenants: tenants.map((t) => t.toString('base64')), whatsapp, webPush }, null, 2), {
      mode: 0o600,
    });
  }
  return { auth, tenants, whatsapp, webPush };
}
