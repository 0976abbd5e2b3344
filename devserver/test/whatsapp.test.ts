import { createHmac } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { DevServer } from '../src/server';
import { startDevServer } from '../src/server';
import { DEMO_DISPLAY_NUMBER, DEMO_PHONE_NUMBER_ID, whatsappConfig } from '../src/whatsapp/config';
import { platformState } from '../src/whatsapp/platform';
import { call, PASSWORD, signIn, start } from './helpers';

let s: DevServer;
let demo: string; // a platform administrator
let lena: string; // not one
let base: string;

beforeAll(async () => {
  s = await start();
  demo = (await signIn(s)).access;
  lena = (await signIn(s, 'lena')).access;
  base = `${s.tenantUrls[0]}/api/admin/whatsapp/webhook`;
});
afterAll(() => s.close());

let seq = 0;
function delivery(o: { from?: string; text?: string; type?: string; phoneNumberId?: string; id?: string; name?: string } = {}) {
  const from = o.from ?? '447700900123';
  const id = o.id ?? `wamid.test${++seq}`;
  return {
    id,
    body: JSON.stringify({
      object: 'whatsapp_business_account',
      entry: [
        {
          id: whatsappConfig(s.ctx).businessAccountId,
          changes: [
            {
              field: 'messages',
              value: {
                messaging_product: 'whatsapp',
                metadata: { display_phone_number: DEMO_DISPLAY_NUMBER, phone_number_id: o.phoneNumberId ?? DEMO_PHONE_NUMBER_ID },
                contacts: [{ profile: { name: o.name ?? 'Maya Lindqvist' }, wa_id: from }],
                messages: [
                  {
                    from,
                    id,
                    timestamp: '1767100000',
                    type: o.type ?? 'text',
                    ...(o.type && o.type !== 'text' ? {} : { text: { body: o.text ?? 'My parcel has not arrived' } }),
                  },
                ],
              },
            },
          ],
        },
      ],
    }),
  };
}

function post(server: DevServer, body: string, secret = whatsappConfig(server.ctx).appSecret) {
  const sig = `sha256=${createHmac('sha256', secret).update(body).digest('hex')}`;
  return call(`${server.tenantUrls[0]}/api/whatsapp/webhook`, { raw: body, headers: { 'X-Hub-Signature-256': sig } });
}

const events = async () => (await call(`${base}/events?limit=50`, { token: demo })).body.data as any[];
const eventOf = async (id: string) => (await events()).find((e) => e.provider_message_id === id);
const ticketsOf = (mobile: string) =>
  s.ctx.store.all<{ id: string; title: string }>(
    'SELECT t.id, t.title FROM tickets t JOIN contacts c ON c.id = t.contact_id WHERE c.primary_phone = ? ORDER BY t.created_at',
    `+${mobile}`,
  );

describe('webhook administration', () => {
  it('is for platform administrators, with the access token', async () => {
    expect((await call(base)).status).toBe(401);
    const refused = await call(base, { token: lena });
    expect(refused.status).toBe(403);
    expect(refused.body.success).toBe(false);
    const r = await call(base, { token: demo });
    expect(r.status).toBe(200);
    expect(r.body.data.settings).toMatchObject({
      callback_url: `${s.tenantUrls[0]}/api/whatsapp/webhook`,
      verify_token_set: true,
      access_token_set: true,
      graph_api_version: 'v21.0',
      problems: [],
    });
    expect(r.body.data.meta).toEqual({ subscribed: false, apps: [], current_callback_url: '' });
  });

  it('subscribes after the platform verified the callback, which then points here', async () => {
    const r = await call(`${base}/subscribe`, { method: 'POST', token: demo });
    expect(r.status, JSON.stringify(r.body)).toBe(200);
    expect(r.body.data.meta).toEqual({ subscribed: true, apps: ['Tavrix Support'], current_callback_url: r.body.data.settings.callback_url });
    expect((await call(`${base}/subscribe`, { method: 'POST', token: lena })).status).toBe(403);
  });

  it('answers the verification handshake only with the configured token', async () => {
    const hook = `${s.tenantUrls[0]}/api/whatsapp/webhook`;
    const good = await fetch(`${hook}?hub.mode=subscribe&hub.verify_token=${encodeURIComponent(whatsappConfig(s.ctx).verifyToken)}&hub.challenge=abc123`);
    expect([good.status, await good.text()]).toEqual([200, 'abc123']);
    const bad = await fetch(`${hook}?hub.mode=subscribe&hub.verify_token=guess&hub.challenge=abc123`);
    expect(bad.status).toBe(403);
  });
});

describe('incoming messages', () => {
  it('open a ticket for a new customer, answer, and continue it on the next message', async () => {
    const first = delivery({ from: '447700900201', text: 'My parcel has not arrived\nOrder ORD-1' });
    expect((await post(s, first.body)).status).toBe(200);
    const opened = ticketsOf('447700900201');
    expect(opened.map((t) => t.title)).toEqual(['My parcel has not arrived']);
    expect(await eventOf(first.id)).toMatchObject({
      mobile: '447700900201',
      message_type: 'text',
      profile_name: 'Maya Lindqvist',
      text: 'My parcel has not arrived\nOrder ORD-1',
      reply_status: 'sent',
    });
    expect(platformState(s.ctx).replies.at(-1)).toMatchObject({ to: '447700900201', phoneNumberId: DEMO_PHONE_NUMBER_ID });

    const second = delivery({ from: '447700900201', text: 'Any news?' });
    await post(s, second.body);
    // The platform delivers again when it missed our answer: handled once.
    await post(s, second.body);
    expect(ticketsOf('447700900201')).toHaveLength(1);
    const contents = s.ctx.store.all<{ content: string }>(
      "SELECT content FROM messages WHERE ticket_id = ? AND sender_type = 'contact' ORDER BY created_at, rowid",
      opened[0].id,
    );
    expect(contents.map((m) => m.content)).toEqual(['My parcel has not arrived\nOrder ORD-1', 'Any news?']);
    expect((await events()).filter((e) => e.provider_message_id === second.id)).toHaveLength(1);
  });

  it.each([
    ['a wrong signature', (b: string) => post(s, b, 'not-the-secret')],
    ['no signature', (b: string) => call(`${s.tenantUrls[0]}/api/whatsapp/webhook`, { raw: b })],
  ])('with %s are refused and stored nowhere', async (_, send) => {
    const d = delivery({ from: '447700900299' });
    expect((await send(d.body)).status).toBe(401);
    expect(await eventOf(d.id)).toBeUndefined();
    expect(ticketsOf('447700900299')).toHaveLength(0);
  });

  it.each([
    ['a number with no workspace route', { phoneNumberId: '999999' }, 'unrouted'],
    ['a reaction', { type: 'reaction' }, 'no_reply'],
  ])('record the outcome for %s', async (_, o, outcome) => {
    const d = delivery({ from: '447700900300', ...o });
    await post(s, d.body);
    expect((await eventOf(d.id))?.reply_status).toBe(outcome);
    expect(ticketsOf('447700900300')).toHaveLength(0);
  });

  it('record a reply the platform refused', async () => {
    platformState(s.ctx).refuseReplies = true;
    try {
      const d = delivery({ from: '447700900301' });
      await post(s, d.body);
      expect((await eventOf(d.id))?.reply_status).toBe('refused');
    } finally {
      platformState(s.ctx).refuseReplies = false;
    }
  });
});

describe('an incomplete configuration', () => {
  it('lists its problems, skips the platform check and refuses to subscribe', async () => {
    const bare = await startDevServer({
      memory: true,
      test: true,
      authPort: 0,
      tenantPorts: [0],
      demoPassword: PASSWORD,
      log: () => {},
      whatsapp: { appSecret: '', webhookUrl: '' },
    });
    try {
      const token = (await signIn(bare)).access;
      const url = `${bare.tenantUrls[0]}/api/admin/whatsapp/webhook`;
      const r = await call(url, { token });
      expect(r.body.data.settings.problems).toEqual([
        'WHATSAPP_WEBHOOK_URL is not set.',
        'WHATSAPP_APP_SECRET is not set: incoming messages cannot be checked.',
      ]);
      expect(r.body.data.meta).toBeUndefined();
      expect((await call(`${url}/subscribe`, { method: 'POST', token })).status).toBe(400);
      // Without an app secret no delivery can be trusted.
      expect((await post(bare, delivery().body, '')).status).toBe(401);
    } finally {
      await bare.close();
    }
  });
});
