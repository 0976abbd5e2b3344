import { afterEach, describe, expect, it } from 'vitest';
import {
  appVersion,
  appVersionOrFallback,
  classifyAuthenticateResponse,
  notificationIsPermissionGranted,
  notificationNotify,
  notificationRequestPermission,
  processRestart,
  pushGetToken,
  pushRequestPermission,
  pushTakePendingLink,
  resourcesClose,
  toNotificationPermission,
  toPushLink,
  updaterCheck,
  updaterDownloadAndInstall,
  webAuthAuthenticate,
  type DownloadEvent,
} from './commands';
import { installFakeBridge, type FakeBridge } from './testing';

const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36';

let fake: FakeBridge | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

describe('app version', () => {
  it('answers the host version', async () => {
    fake = installFakeBridge({ 'plugin:app|version': () => '0.1.20' });
    await expect(appVersion()).resolves.toBe('0.1.20');
    await expect(appVersionOrFallback()).resolves.toBe('0.1.20');
  });

  it('falls back to 0.1.16 when refused, and in a browser', async () => {
    await expect(appVersionOrFallback()).resolves.toBe('0.1.16');
    fake = installFakeBridge({
      'plugin:app|version': () => {
        throw 'boom';
      },
    });
    await expect(appVersionOrFallback()).resolves.toBe('0.1.16');
  });
});

describe('desktop commands send the argument shapes the host expects', () => {
  it('notifications', async () => {
    fake = installFakeBridge({
      'plugin:notification|is_permission_granted': () => null,
      'plugin:notification|request_permission': () => 'prompt',
      'plugin:notification|notify': () => null,
    });
    await expect(notificationIsPermissionGranted()).resolves.toBeNull();
    await expect(notificationRequestPermission()).resolves.toBe('prompt');
    await notificationNotify({ title: 'New ticket', body: '#12 Printer on fire' });
    expect(fake.calls).toEqual([
      { cmd: 'plugin:notification|is_permission_granted', args: {} },
      { cmd: 'plugin:notification|request_permission', args: {} },
      { cmd: 'plugin:notification|notify', args: { options: { title: 'New ticket', body: '#12 Printer on fire' } } },
    ]);
  });

  it('update check, install with progress in order, restart, resource release', async () => {
    const record = { rid: 4, currentVersion: '0.1.20', version: '0.1.21', date: null, body: 'notes', rawJson: {} };
    fake = installFakeBridge({
      'plugin:updater|check': () => record,
      // Like the host: a restart never answers, the process is replaced instead.
      'plugin:process|restart': () => new Promise(() => {}),
      'plugin:resources|close': () => null,
    });
    fake.on('plugin:updater|download_and_install', (args) => {
      const id = fake!.channelId(args.onEvent);
      // The progress arrives out of order; the page must still see it in order.
      fake!.deliver(id, { index: 2, message: { event: 'Progress', data: { chunkLength: 600 } } });
      fake!.deliver(id, { index: 0, message: { event: 'Started', data: { contentLength: 1000 } } });
      fake!.deliver(id, { index: 4, end: true });
      fake!.deliver(id, { index: 3, message: { event: 'Finished' } });
      fake!.deliver(id, { index: 1, message: { event: 'Progress', data: { chunkLength: 400 } } });
      return null;
    });
    await expect(updaterCheck()).resolves.toEqual(record);
    const events: DownloadEvent[] = [];
    await updaterDownloadAndInstall(4, (e) => events.push(e));
    let restarted = false;
    void processRestart().finally(() => (restarted = true));
    await resourcesClose(4);
    expect(restarted).toBe(false);

    expect(events.map((e) => e.event)).toEqual(['Started', 'Progress', 'Progress', 'Finished']);
    expect(fake.calls[0]).toEqual({ cmd: 'plugin:updater|check', args: { timeout: 15000 } });
    const install = fake.calls[1];
    expect(install.cmd).toBe('plugin:updater|download_and_install');
    expect(install.args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 4 });
    expect(fake.callbacks.has(fake.channelId(install.args.onEvent))).toBe(false);
    expect(fake.calls.slice(2)).toEqual([
      { cmd: 'plugin:process|restart', args: {} },
      { cmd: 'plugin:resources|close', args: { rid: 4 } },
    ]);
  });

  it('a failed install releases its channel and rejects with the message', async () => {
    fake = installFakeBridge({
      'plugin:updater|download_and_install': () => {
        throw 'signature verification failed';
      },
    });
    await expect(updaterDownloadAndInstall(1, () => {})).rejects.toBe('signature verification failed');
    expect(fake.callbacks.size).toBe(0);
  });
});

describe('phone commands', () => {
  it('web-auth sends the request under payload and passes the refusal text on', async () => {
    fake = installFakeBridge(
      {
        'plugin:web-auth|authenticate': () => {
          throw 'the native sign-in sheet is not available on this platform';
        },
      },
      { userAgent: IPHONE },
    );
    await expect(webAuthAuthenticate({ url: 'http://127.0.0.1:4800/oauth/authorize?x=1', callbackScheme: 'io.omberly.tavrix' })).rejects.toBe(
      'the native sign-in sheet is not available on this platform',
    );
    expect(fake.calls).toEqual([
      {
        cmd: 'plugin:web-auth|authenticate',
        args: { payload: { url: 'http://127.0.0.1:4800/oauth/authorize?x=1', callbackScheme: 'io.omberly.tavrix' } },
      },
    ]);
  });

  it('push commands take no arguments', async () => {
    fake = installFakeBridge(
      {
        'plugin:push|request_permission': () => ({ granted: true }),
        'plugin:push|get_token': () => ({ token: 'tok' }),
        'plugin:push|take_pending_link': () => ({ link: { ticketId: '9' } }),
      },
      { userAgent: ANDROID },
    );
    await expect(pushRequestPermission()).resolves.toEqual({ granted: true });
    await expect(pushGetToken()).resolves.toEqual({ token: 'tok' });
    await expect(pushTakePendingLink()).resolves.toEqual({ link: { ticketId: '9' } });
    expect(fake.calls.map((c) => c.args)).toEqual([{}, {}, {}]);
  });
});

describe('each command is sent only where its feature exists', () => {
  const desktopOnly = [
    () => updaterCheck(),
    () => updaterDownloadAndInstall(1, () => {}),
    () => processRestart(),
    () => notificationIsPermissionGranted(),
    () => notificationRequestPermission(),
    () => notificationNotify({ title: 't', body: 'b' }),
  ];
  const phoneOnly = [
    () => webAuthAuthenticate({ url: 'https://a.test/', callbackScheme: 'io.omberly.tavrix' }),
    () => pushRequestPermission(),
    () => pushGetToken(),
    () => pushTakePendingLink(),
  ];

  it('on the desktop no push or web-auth command is sent', async () => {
    fake = installFakeBridge();
    for (const call of phoneOnly) await expect(call()).rejects.toThrow('not available on Desktop');
    expect(fake.calls).toEqual([]);
  });

  it('on a phone no update or notification command is sent', async () => {
    fake = installFakeBridge({}, { userAgent: IPHONE });
    for (const call of desktopOnly) await expect(call()).rejects.toThrow('not available on iOS');
    expect(fake.calls).toEqual([]);
    expect(fake.callbacks.size).toBe(0);
  });
});

describe('answers the page interprets', () => {
  it.each([
    [{ url: 'io.omberly.tavrix://oauth/callback?code=1' }, { kind: 'callback', url: 'io.omberly.tavrix://oauth/callback?code=1' }],
    [{ url: 'IO.OMBERLY.TAVRIX://oauth/callback?code=1' }, { kind: 'callback', url: 'IO.OMBERLY.TAVRIX://oauth/callback?code=1' }],
    [{ url: 'https://elsewhere.test/', canceled: true }, { kind: 'canceled' }],
    [{ canceled: true }, { kind: 'canceled' }],
    [{ url: 'https://elsewhere.test/' }, { kind: 'deep-link' }],
    [{}, { kind: 'deep-link' }],
    [null, { kind: 'deep-link' }],
  ])('authenticate answer %j', (answer, outcome) => {
    expect(classifyAuthenticateResponse(answer)).toEqual(outcome);
  });

  it.each([
    [true, 'granted'],
    ['granted', 'granted'],
    [false, 'denied'],
    ['denied', 'denied'],
    [null, 'default'],
    ['prompt', 'default'],
    ['prompt-with-rationale', 'default'],
  ])('notification answer %j is %s', (answer, permission) => {
    expect(toNotificationPermission(answer)).toBe(permission);
  });

  it.each([
    [
      { ticketId: 't', organizationId: 'o', notificationId: 'n', extra: 1 },
      { ticketId: 't', organizationId: 'o', notificationId: 'n' },
    ],
    [{ ticketId: 't' }, { ticketId: 't' }],
    [{ ticketId: '' }, null],
    [{ organizationId: 'o' }, null],
    [null, null],
  ])('push record %j', (record, link) => {
    expect(toPushLink(record)).toEqual(link);
  });
});
