// The WhatsApp webhook's records, the texts derived from them, and its
// endpoint family (platform administration on the organization's server).
import { type AnswerBody, isAbort, messageOf, readBody, type RequestOptions, whatsappWebhookRequest } from '../../session';

export interface WebhookSettings {
  callback_url: string;
  business_account_id: string;
  verify_token_set: boolean;
  access_token_set: boolean;
  graph_api_version: string;
  problems: string[];
}

export interface WebhookMeta {
  subscribed: boolean;
  apps: string[];
  current_callback_url: string;
}

export interface WebhookStatus {
  settings: WebhookSettings;
  meta?: WebhookMeta;
  meta_error?: string;
}

export interface IncomingMessage {
  provider_message_id: string;
  received_at: string | null;
  sent_at: string | null;
  message_type: string;
  mobile: string;
  profile_name: string | null;
  text: string | null;
  reply_status: string | null;
  processed_at: string | null;
}

/** An answer of the webhook family: the HTTP status (null when nothing answered) and the parsed body. */
export interface WebhookAnswer<T> {
  status: number | null;
  ok: boolean;
  body: AnswerBody<T> | null;
  data: T | undefined;
  /** The thrown failure when the request could not be made. */
  error?: unknown;
}

async function answer<T>(send: () => Promise<Response>): Promise<WebhookAnswer<T>> {
  let res: Response;
  try {
    res = await send();
  } catch (error) {
    if (isAbort(error)) throw error;
    return { status: null, ok: false, body: null, data: undefined, error };
  }
  const body = await readBody<T>(res);
  return { status: res.status, ok: res.ok && body.success !== false, body, data: 'data' in body ? (body.data as T) : undefined };
}

export const whatsappWebhook = {
  status: (nick: string, o: RequestOptions = {}) => answer<WebhookStatus>(() => whatsappWebhookRequest(nick, { kind: 'status' }, o)),
  subscribe: (nick: string, o: RequestOptions = {}) => answer<WebhookStatus>(() => whatsappWebhookRequest(nick, { kind: 'subscribe' }, o)),
  events: (nick: string, limit = 20, o: RequestOptions = {}) => answer<IncomingMessage[]>(() => whatsappWebhookRequest(nick, { kind: 'events', limit }, o)),
};

const FIXED_FAILURES: Record<number, string> = {
  401: 'Your session has expired. Sign in again to manage the WhatsApp webhook.',
  403: 'Only Omberly platform admins can manage the WhatsApp webhook on this server. It is shared by every workspace on the WhatsApp Business Account.',
  404: 'This server does not have the WhatsApp webhook endpoint. Restart the backend so it runs the latest code.',
};

/** The failure text of a status, message or subscribe request. */
export function failureText(a: Pick<WebhookAnswer<unknown>, 'status' | 'body'>): string {
  if (a.status === null) return 'The server could not be reached.';
  const fixed = FIXED_FAILURES[a.status];
  if (fixed) return fixed;
  return messageOf(a.body) ?? `The server answered HTTP ${a.status}.`;
}

/** What the status load shows when it failed: a request that could not be made reads differently. */
export function statusFailureText(a: WebhookAnswer<unknown>): string {
  if (a.status !== null) return failureText(a);
  const e = a.error;
  const plainNetwork = e instanceof TypeError || !(e instanceof Error) || !e.message;
  return plainNetwork ? 'The server could not be reached. Is the backend running?' : e.message;
}

/** The subscribe failure's toast text. */
export function subscribeFailureText(a: WebhookAnswer<unknown>): string {
  if (a.status === null) return 'The server could not be reached.';
  return FIXED_FAILURES[a.status] ?? messageOf(a.body) ?? `HTTP ${a.status}`;
}

const REPLY_CAPTIONS: Record<string, string> = {
  sent: 'Replied',
  no_reply: 'No reply needed',
  refused: 'Meta refused the reply',
  invalid: 'Reply was invalid',
  superseded: 'Superseded by a newer message',
  sending: 'Reply in progress',
  unknown: 'Reply outcome unknown',
  retry: 'Reply will be retried',
  unrouted: 'No workspace route for this number — not answered',
};

/** What the bot did with a message. */
export function replyCaption(m: Pick<IncomingMessage, 'reply_status' | 'processed_at'>): string {
  if (m.reply_status) return REPLY_CAPTIONS[m.reply_status] ?? m.reply_status;
  return m.processed_at ? 'Processed' : 'Not processed yet';
}

export const configurationComplete = (s: WebhookStatus | null): boolean => !!s && s.settings.problems.length === 0;

/** The webhook delivers to this server: the platform's address equals the configured one. */
export const pointsHere = (s: WebhookStatus | null): boolean => !!s?.meta?.current_callback_url && s.meta.current_callback_url === s.settings.callback_url;
