// The messaging channel's server configuration. Each value comes from the
// process environment (WHATSAPP_*), else from the start options, else a
// development default: the webhook on the first tenant server, secrets made
// per data directory. A value set to the empty string counts as missing, so a
// deployment (or a test) can show what an unconfigured server reports.
import type { Ctx } from '../context';

export interface WhatsAppConfig {
  webhookUrl: string;
  verifyToken: string;
  appSecret: string;
  accessToken: string;
  businessAccountId: string;
  graphApiVersion: string;
  /** The platform's address (devserver's own stand-in unless set). */
  platformUrl: string;
}

export type WhatsAppOverrides = Partial<WhatsAppConfig>;

const ENV: Record<keyof WhatsAppConfig, string> = {
  webhookUrl: 'WHATSAPP_WEBHOOK_URL',
  verifyToken: 'WHATSAPP_VERIFY_TOKEN',
  appSecret: 'WHATSAPP_APP_SECRET',
  accessToken: 'WHATSAPP_ACCESS_TOKEN',
  businessAccountId: 'WHATSAPP_BUSINESS_ACCOUNT_ID',
  graphApiVersion: 'WHATSAPP_GRAPH_API_VERSION',
  platformUrl: 'WHATSAPP_PLATFORM_URL',
};

/** The business account and number of the demo workspace's channel. */
export const DEMO_BUSINESS_ACCOUNT_ID = '100200300400500';
export const DEMO_PHONE_NUMBER_ID = '555000111';
export const DEMO_DISPLAY_NUMBER = '15550001111';

/** Reads the WHATSAPP_* environment once, at start. */
export function whatsappFromEnv(env: NodeJS.ProcessEnv = process.env): WhatsAppOverrides {
  const o: WhatsAppOverrides = {};
  for (const [key, name] of Object.entries(ENV) as [keyof WhatsAppConfig, string][]) {
    const v = env[name];
    if (v !== undefined) o[key] = v.trim();
  }
  return o;
}

export function whatsappConfig(ctx: Ctx): WhatsAppConfig {
  const o = ctx.settings.whatsapp;
  const pick = (key: keyof WhatsAppConfig, fallback: () => string) => (o[key] !== undefined ? o[key]! : fallback());
  return {
    webhookUrl: pick('webhookUrl', () => `${ctx.tenantUrl(0)}/api/whatsapp/webhook`),
    verifyToken: pick('verifyToken', () => ctx.secrets.whatsapp.verifyToken),
    appSecret: pick('appSecret', () => ctx.secrets.whatsapp.appSecret),
    accessToken: pick('accessToken', () => ctx.secrets.whatsapp.accessToken),
    businessAccountId: pick('businessAccountId', () => DEMO_BUSINESS_ACCOUNT_ID),
    graphApiVersion: pick('graphApiVersion', () => 'v21.0'),
    platformUrl: pick('platformUrl', () => `${ctx.authUrl()}/platform`),
  };
}

/** What is missing or wrong, as the status lists it; empty when the channel can work. */
export function configProblems(c: WhatsAppConfig): string[] {
  const problems: string[] = [];
  if (!c.webhookUrl) problems.push('WHATSAPP_WEBHOOK_URL is not set.');
  else if (!isHttpUrl(c.webhookUrl)) problems.push('WHATSAPP_WEBHOOK_URL is not an http or https address.');
  if (!c.verifyToken) problems.push('WHATSAPP_VERIFY_TOKEN is not set.');
  if (!c.appSecret) problems.push('WHATSAPP_APP_SECRET is not set: incoming messages cannot be checked.');
  if (!c.accessToken) problems.push('WHATSAPP_ACCESS_TOKEN is not set: the bot cannot answer.');
  if (!c.businessAccountId) problems.push('WHATSAPP_BUSINESS_ACCOUNT_ID is not set.');
  if (!/^v\d+\.\d+$/.test(c.graphApiVersion)) problems.push('WHATSAPP_GRAPH_API_VERSION must look like v21.0.');
  if (!isHttpUrl(c.platformUrl)) problems.push('WHATSAPP_PLATFORM_URL is not an http or https address.');
  return problems;
}

function isHttpUrl(text: string): boolean {
  try {
    const u = new URL(text);
    return u.protocol === 'https:' || u.protocol === 'http:';
  } catch {
    return false;
  }
}
