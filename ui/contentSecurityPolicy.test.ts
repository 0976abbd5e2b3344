import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { config } from './config';
import {
  contentSecurityPolicy,
  DEFAULT_POLICY_SETTINGS,
  headerPolicy,
  metaPolicy,
  policyDirectives,
  policySettingsFrom,
  type PolicySettings,
} from './contentSecurityPolicy';

const directive = (s: PolicySettings, name: string) => policyDirectives(s).find(([n]) => n === name)?.[1];
const settings = (over: Partial<PolicySettings>) => ({ ...DEFAULT_POLICY_SETTINGS, ...over });

describe('the content security policy', () => {
  it('starts from the same server addresses as the interface itself', () => {
    expect(DEFAULT_POLICY_SETTINGS.authServerUrl).toBe(config.authServerUrl);
    expect(DEFAULT_POLICY_SETTINGS.updateServerUrl).toBe(config.updateServerUrl);
  });

  it('keeps scripts, styles, frames and plugins to the application alone', () => {
    const p = metaPolicy(DEFAULT_POLICY_SETTINGS);
    for (const part of [
      "default-src 'none'",
      "script-src 'self';",
      "style-src 'self';",
      "frame-src 'none'",
      "child-src 'none'",
      "object-src 'none'",
      "base-uri 'none'",
    ])
      expect(p).toContain(part);
    expect(p).not.toMatch(/unsafe-|frame-ancestors/);
    expect(headerPolicy(DEFAULT_POLICY_SETTINGS)).toBe(`${p}; frame-ancestors 'none'`);
  });

  it.each([
    ['devserver defaults', {}, ['http://127.0.0.1:4800', 'http://127.0.0.1:*', 'ws://127.0.0.1:*'], ['img-src', 'https://tile.openstreetmap.org']],
    [
      'a release build',
      {
        authServerUrl: 'https://auth.example.com/',
        updateServerUrl: 'https://updates.example.com/desk',
        tenantServers: 'https://*.tenants.example.com  https://eu.example.net:8443',
        mapTileUrl: 'https://{s}.tiles.example.org/{z}/{x}/{y}.png',
      },
      [
        'https://auth.example.com',
        'https://updates.example.com',
        'https://*.tenants.example.com',
        'https://eu.example.net:8443',
        'wss://*.tenants.example.com',
        'wss://eu.example.net:8443',
      ],
      ['img-src', 'https://*.tiles.example.org'],
    ],
  ] as const)('connects only to the configured servers: %s', (_name, over, connect, [imgDirective, tiles]) => {
    const s = settings(over);
    expect(directive(s, 'connect-src')).toEqual(["'self'", ...connect]);
    expect(directive(s, imgDirective)).toContain(tiles);
    expect(directive(s, 'connect-src')).not.toContain(tiles);
  });

  it.each([
    ['a tenant pattern smuggling a directive', { tenantServers: "https://x.example.com; script-src 'unsafe-inline'" }],
    ['a tenant pattern with a path', { tenantServers: 'https://x.example.com/api' }],
    ['an authentication server of another scheme', { authServerUrl: 'javascript:alert(1)' }],
    ['a tile address that is no address', { mapTileUrl: 'tiles/{z}/{x}/{y}.png' }],
  ])('refuses to build with %s', (_name, over) => {
    expect(() => headerPolicy(settings(over))).toThrow();
  });

  it('reads the VITE_ settings, blanks falling back to the defaults', () => {
    expect(policySettingsFrom({ VITE_AUTH_SERVER_URL: ' https://auth.example.com ', VITE_TENANT_SERVERS: '', VITE_MAP_TILE_URL: undefined })).toEqual({
      ...DEFAULT_POLICY_SETTINGS,
      authServerUrl: 'https://auth.example.com',
    });
  });

  it.each([
    ['a relative build folder', 'dist'],
    ['an absolute one (a copy built elsewhere)', 'absolute'],
  ])('has the preview server send the built policy from %s', (_name, kind) => {
    const root = mkdtempSync(join(tmpdir(), 'csp-root-'));
    const outDir = kind === 'absolute' ? mkdtempSync(join(tmpdir(), 'csp-out-')) : kind;
    const folder = kind === 'absolute' ? outDir : join(root, outDir);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'content-security-policy.txt'), "default-src 'none'\n");
    const used: ((req: unknown, res: { setHeader(n: string, v: string): void }, next: () => void) => void)[] = [];
    const server = { config: { root, build: { outDir } }, middlewares: { use: (f: (typeof used)[number]) => used.push(f) } };
    const hook = contentSecurityPolicy(() => DEFAULT_POLICY_SETTINGS).configurePreviewServer as (s: unknown) => void;
    hook(server);
    const headers: Record<string, string> = {};
    used[0]({}, { setHeader: (n, v) => (headers[n] = v) }, () => {});
    expect(headers['Content-Security-Policy']).toBe("default-src 'none'");
  });
});
