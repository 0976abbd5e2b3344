import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { POLL_MS, WhatsAppController, subscribeHint, type Environment } from './controller';
import { failureText, replyCaption, statusFailureText, type WebhookAnswer, type WebhookStatus } from './whatsapp';

const answer = <T>(status: number | null, body: Record<string, unknown> | null, error?: unknown): WebhookAnswer<T> => ({
  status,
  ok: status !== null && status < 300 && body?.success !== false,
  body: body as WebhookAnswer<T>['body'],
  data: body && 'data' in body ? (body.data as T) : undefined,
  error,
});

describe('texts', () => {
  it.each([
    [{ reply_status: 'sent', processed_at: null }, 'Replied'],
    [{ reply_status: 'unrouted', processed_at: 'x' }, 'No workspace route for this number — not answered'],
    [{ reply_status: 'refused', processed_at: 'x' }, 'Meta refused the reply'],
    [{ reply_status: 'queued_elsewhere', processed_at: 'x' }, 'queued_elsewhere'],
    [{ reply_status: null, processed_at: '2026-12-31T10:00:00Z' }, 'Processed'],
    [{ reply_status: null, processed_at: null }, 'Not processed yet'],
  ])('bot outcome %o reads %s', (m, caption) => expect(replyCaption(m)).toBe(caption));

  it.each([
    [answer(401, {}), 'Your session has expired. Sign in again to manage the WhatsApp webhook.'],
    [
      answer(403, { message: 'nope' }),
      'Only Omberly platform admins can manage the WhatsApp webhook on this server. It is shared by every workspace on the WhatsApp Business Account.',
    ],
    [answer(404, {}), 'This server does not have the WhatsApp webhook endpoint. Restart the backend so it runs the latest code.'],
    [answer(500, { success: false, message: 'Database is locked' }), 'Database is locked'],
    [answer(502, {}), 'The server answered HTTP 502.'],
    [answer(null, null, new TypeError('Failed to fetch')), 'The server could not be reached.'],
  ])('failure %#', (a, text) => expect(failureText(a)).toBe(text));

  it('a status request that could not be made asks whether the backend runs, unless the error says more', () => {
    expect(statusFailureText(answer(null, null, new TypeError('Failed to fetch')))).toBe('The server could not be reached. Is the backend running?');
    expect(statusFailureText(answer(null, null, new Error('Organization not found')))).toBe('Organization not found');
  });
});

const complete: WebhookStatus = {
  settings: {
    callback_url: 'https://desk.test/api/whatsapp/webhook',
    business_account_id: '42',
    verify_token_set: true,
    access_token_set: true,
    graph_api_version: 'v21.0',
    problems: [],
  },
  meta: { subscribed: false, apps: [], current_callback_url: '' },
};

function fakeEnv(o: { status?: () => Promise<WebhookAnswer<WebhookStatus>>; events?: () => Promise<WebhookAnswer<unknown[]>> } = {}) {
  let hidden = false;
  const env = {
    hidden: () => hidden,
    confirm: vi.fn(async () => true),
    toast: vi.fn(() => 'id'),
    now: () => new Date('2026-12-31T12:00:00Z'),
    api: {
      status: vi.fn(o.status ?? (async () => answer<WebhookStatus>(200, { success: true, data: complete }))),
      subscribe: vi.fn(async () =>
        answer<WebhookStatus>(200, {
          success: true,
          data: { ...complete, meta: { subscribed: true, apps: ['Desk'], current_callback_url: complete.settings.callback_url } },
        }),
      ),
      events: vi.fn(o.events ?? (async () => answer<unknown[]>(200, { success: true, data: [] }))),
    },
  };
  return { env: env as unknown as Environment & typeof env, hide: (h: boolean) => (hidden = h) };
}

describe('the screen controller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('reloads the messages every 5 s while visible, none while hidden, and never two at once', async () => {
    let release: () => void = () => {};
    const { env, hide } = fakeEnv();
    const c = new WhatsAppController('acme', env);
    c.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(env.api.events).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(env.api.events).toHaveBeenCalledTimes(2);

    hide(true);
    await vi.advanceTimersByTimeAsync(POLL_MS * 4);
    expect(env.api.events).toHaveBeenCalledTimes(2);
    hide(false);
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(env.api.events).toHaveBeenCalledTimes(3);

    // A slow load: the ticks during it are skipped.
    env.api.events.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve(answer(200, { success: true, data: [] })))));
    await vi.advanceTimersByTimeAsync(POLL_MS);
    await vi.advanceTimersByTimeAsync(POLL_MS * 2);
    expect(env.api.events).toHaveBeenCalledTimes(4);
    release();
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(env.api.events).toHaveBeenCalledTimes(5);

    c.stop();
    await vi.advanceTimersByTimeAsync(POLL_MS * 3);
    expect(env.api.events).toHaveBeenCalledTimes(5);
  });

  it.each([
    [
      'a configuration problem',
      answer<WebhookStatus>(200, { success: true, data: { ...complete, settings: { ...complete.settings, problems: ['WHATSAPP_APP_SECRET is not set.'] } } }),
      'Fix the server configuration listed above, restart the backend, then refresh.',
    ],
    [
      'a 403 answer',
      answer<WebhookStatus>(403, { success: false, message: 'no' }),
      'Only Omberly platform admins can manage the WhatsApp webhook on this server. It is shared by every workspace on the WhatsApp Business Account.',
    ],
  ])('keeps subscribing disabled after %s, and says why', async (_, status, hint) => {
    const { env } = fakeEnv({ status: async () => status });
    const c = new WhatsAppController('acme', env);
    c.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.canSubscribe()).toBe(false);
    expect(subscribeHint(c.snapshot())).toBe(hint);
    await c.subscribeWebhook();
    expect(env.confirm).not.toHaveBeenCalled();
    c.stop();
  });

  it('subscribes after confirming, replaces the status and says where Meta delivers; a refusal shows a toast', async () => {
    const { env } = fakeEnv();
    const c = new WhatsAppController('acme', env);
    c.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.canSubscribe()).toBe(true);
    await c.subscribeWebhook();
    expect(env.confirm).toHaveBeenCalledWith(
      'Meta will send every WhatsApp message for business account 42 to https://desk.test/api/whatsapp/webhook. This applies to every workspace on that account.',
      { title: 'Subscribe the WhatsApp webhook?', confirmText: 'Subscribe' },
    );
    expect(c.snapshot().status?.meta?.subscribed).toBe(true);
    expect(env.toast).toHaveBeenLastCalledWith('Webhook subscribed', 'success', undefined, 'Meta now delivers to https://desk.test/api/whatsapp/webhook.');

    env.api.subscribe.mockResolvedValueOnce(answer(502, { success: false, message: 'The platform refused the subscription' }));
    await c.subscribeWebhook();
    expect(env.toast).toHaveBeenLastCalledWith('Could not subscribe the webhook', 'error', undefined, 'The platform refused the subscription');
    expect(c.snapshot().subscribing).toBe(false);

    env.confirm.mockResolvedValueOnce(false);
    await c.subscribeWebhook();
    expect(env.api.subscribe).toHaveBeenCalledTimes(2);
    c.stop();
  });
});
