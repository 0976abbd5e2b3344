// The application's Content-Security-Policy, made once from the build settings.
// The built entry page carries it in a meta element (so it holds wherever the
// files are served, in a browser and in the desktop host), the preview server
// and the desktop host's asset server send it as a header too, with the parts
// only a header can carry, from the file the build writes beside the pages.
import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Plugin } from 'vite';

export interface PolicySettings {
  /** Base URL of the authentication server. */
  authServerUrl: string;
  /** Base URL of the update server. */
  updateServerUrl: string;
  /**
   * Where tenant servers live: source expressions separated by spaces, such as
   * "https://*.tenants.example.com". Empty: any port of the authentication server's host.
   */
  tenantServers: string;
  /** Address template of the map's tiles ("{s}" for a subdomain). */
  mapTileUrl: string;
}

/** The settings' values when a build is given none (a developer build against devserver). */
export const DEFAULT_POLICY_SETTINGS: PolicySettings = {
  authServerUrl: 'http://127.0.0.1:4800',
  updateServerUrl: 'http://127.0.0.1:4800',
  tenantServers: '',
  mapTileUrl: 'https://tile.openstreetmap.org/{z}/{x}/{y}.png',
};

/** Name of the file, beside the entry page, that holds the header form of the policy. */
export const POLICY_FILE = 'content-security-policy.txt';

const SOURCE_RE = /^(https?):\/\/(\*\.)?[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*(:(\d{1,5}|\*))?$/;

function origin(url: string, setting: string): string {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    throw new Error(`${setting} is not an address: ${url}`);
  }
  if (u.protocol !== 'http:' && u.protocol !== 'https:') throw new Error(`${setting} must be an http or https address: ${url}`);
  return u.origin;
}

/** A source expression checked to be only a scheme, a host (maybe "*." first) and a port. */
function source(expr: string, setting: string): string {
  if (!SOURCE_RE.test(expr)) throw new Error(`${setting} holds "${expr}", which is not a source such as https://*.example.com`);
  return expr;
}

/** The same sources for sockets: ws for http, wss for https. */
const sockets = (sources: string[]) => sources.map((s) => s.replace(/^http/, 'ws'));

function tenantSources(s: PolicySettings): string[] {
  const listed = s.tenantServers.split(/\s+/).filter(Boolean);
  if (listed.length > 0) return listed.map((x) => source(x, 'VITE_TENANT_SERVERS'));
  const auth = new URL(origin(s.authServerUrl, 'VITE_AUTH_SERVER_URL'));
  return [`${auth.protocol}//${auth.hostname}:*`];
}

function tileSource(template: string): string {
  // "{s}" stands for one of a few subdomains; "{z}" and the like only appear in the path.
  const m = /^(https?):\/\/([^/?#]+)/.exec(template.trim());
  if (!m) throw new Error(`VITE_MAP_TILE_URL is not an address template: ${template}`);
  return source(`${m[1]}://${m[2].replace(/\{[a-z]+\}/gi, '*')}`, 'VITE_MAP_TILE_URL');
}

const unique = (list: string[]) => [...new Set(list)];

/**
 * The policy as directives. Scripts and styles come only from the application,
 * nothing may be framed or embedded, and connections go only to the configured servers.
 */
export function policyDirectives(s: PolicySettings): [string, string[]][] {
  const auth = origin(s.authServerUrl, 'VITE_AUTH_SERVER_URL');
  const updates = origin(s.updateServerUrl, 'VITE_UPDATE_SERVER_URL');
  const tenants = tenantSources(s);
  return [
    ['default-src', ["'none'"]],
    ['script-src', ["'self'"]],
    ['style-src', ["'self'"]],
    ['img-src', unique(["'self'", 'data:', 'blob:', auth, ...tenants, tileSource(s.mapTileUrl)])],
    ['media-src', unique(["'self'", 'data:', 'blob:', ...tenants])],
    ['font-src', ["'self'", 'data:']],
    ['connect-src', unique(["'self'", auth, updates, ...tenants, ...sockets(tenants)])],
    ['worker-src', ["'self'"]],
    ['manifest-src', ["'self'"]],
    ['frame-src', ["'none'"]],
    ['child-src', ["'none'"]],
    ['object-src', ["'none'"]],
    ['base-uri', ["'none'"]],
    ['form-action', ["'self'"]],
  ];
}

const text = (directives: [string, string[]][]) => directives.map(([name, values]) => `${name} ${values.join(' ')}`).join('; ');

/** The policy for a meta element (which cannot carry frame-ancestors). */
export function metaPolicy(s: PolicySettings): string {
  return text(policyDirectives(s));
}

/** The policy for a response header: the same, and no page may frame the application. */
export function headerPolicy(s: PolicySettings): string {
  return text([...policyDirectives(s), ['frame-ancestors', ["'none'"]]]);
}

/** The settings from VITE_* variables, each falling back to its default. */
export function policySettingsFrom(env: Record<string, string | undefined>): PolicySettings {
  const pick = (v: string | undefined, fallback: string) => (v && v.trim() !== '' ? v.trim() : fallback);
  return {
    authServerUrl: pick(env.VITE_AUTH_SERVER_URL, DEFAULT_POLICY_SETTINGS.authServerUrl),
    updateServerUrl: pick(env.VITE_UPDATE_SERVER_URL, DEFAULT_POLICY_SETTINGS.updateServerUrl),
    tenantServers: pick(env.VITE_TENANT_SERVERS, DEFAULT_POLICY_SETTINGS.tenantServers),
    mapTileUrl: pick(env.VITE_MAP_TILE_URL, DEFAULT_POLICY_SETTINGS.mapTileUrl),
  };
}

const escapeAttribute = (v: string) => v.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/**
 * Puts the policy into the built entry page, writes its header form beside it,
 * and has the preview server send the header. The development server is left
 * without it: its module reloading needs inline scripts.
 */
export function contentSecurityPolicy(settings: () => PolicySettings): Plugin {
  return {
    name: 'tavrix-content-security-policy',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        if (ctx.server) return html;
        const meta = `<meta http-equiv="Content-Security-Policy" content="${escapeAttribute(metaPolicy(settings()))}" />`;
        // Before any script or style, right after the character set (which must come early).
        const charset = /<meta charset=[^>]*>/i;
        return charset.test(html) ? html.replace(charset, (m) => `${m}\n    ${meta}`) : html.replace(/<head>/i, `<head>\n    ${meta}`);
      },
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: POLICY_FILE, source: `${headerPolicy(settings())}\n` });
    },
    configurePreviewServer(server) {
      // The policy the files were built with, not one made from today's settings.
      // An absolute build folder (a copy built elsewhere) stands on its own.
      const file = resolve(server.config.root, server.config.build.outDir, POLICY_FILE);
      const policy = existsSync(file) ? readFileSync(file, 'utf8').trim() : '';
      if (!policy) throw new Error(`${file} is missing: build the interface first`);
      server.middlewares.use((_req, res, next) => {
        res.setHeader('Content-Security-Policy', policy);
        next();
      });
    },
  };
}
