import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadEvents, installFakeHost, record, type FakeHost } from './fakeHost';
import { checkForUpdate, progressTracker, type DownloadEvent } from './updater';
import { progressLabel, progressPercent } from './UpdateProgress';

let host: FakeHost | undefined;
afterEach(() => host?.remove());

function fractionsOf(events: unknown[]): Array<number | null> {
  const seen: Array<number | null> = [];
  const track = progressTracker((f) => seen.push(f));
  events.forEach((e) => track(e as DownloadEvent));
  return seen;
}

describe('install progress', () => {
  it('reports 0, 25, 50, 75 and 100 percent for 1000 bytes in chunks of 250', () => {
    const fractions = fractionsOf(downloadEvents(1000, 250));
    expect(fractions).toEqual([0, 0.25, 0.5, 0.75, 1, 1]);
    expect(fractions.map(progressPercent)).toEqual([0, 25, 50, 75, 100, 100]);
    expect(fractions.map(progressLabel)).toEqual(['0%', '25%', '50%', '75%', 'Installing, the app will restart…', 'Installing, the app will restart…']);
  });

  it('stays at "Downloading…" with a full bar until the end when no length is given', () => {
    const fractions = fractionsOf(downloadEvents(1000, 300, false));
    expect(fractions).toEqual([null, null, null, null, null, 1]);
    expect(fractions.slice(0, -1).map(progressPercent)).toEqual([100, 100, 100, 100, 100]);
    expect(fractions.map(progressLabel).slice(-2)).toEqual(['Downloading…', 'Installing, the app will restart…']);
  });

  it('caps the fraction at 1 when the server sends more than it announced', () => {
    expect(
      fractionsOf([
        { event: 'Started', data: { contentLength: 100 } },
        { event: 'Progress', data: { chunkLength: 150 } },
      ]),
    ).toEqual([0, 1]);
  });
});

describe('checkForUpdate', () => {
  it('asks the host with a 15-second time-out and offers a newer release', async () => {
    host = installFakeHost({ 'plugin:updater|check': () => record('0.1.21') });
    const result = await checkForUpdate();
    expect(host.calls).toEqual([{ cmd: 'plugin:updater|check', args: { timeout: 15000 } }]);
    expect(result.status).toBe('update');
    if (result.status !== 'update') return;
    expect(result.update).toMatchObject({ version: '0.1.21', currentVersion: '0.1.20', notes: 'Notes of 0.1.21', date: '2025-03-01T10:00:00Z' });
  });

  it('answers "current" for null and fills absent notes and date with empty text', async () => {
    host = installFakeHost({ 'plugin:updater|check': () => null });
    expect(await checkForUpdate()).toEqual({ status: 'current' });
    host.handlers['plugin:updater|check'] = () => record('0.2.0', { body: undefined, date: null });
    const result = await checkForUpdate();
    expect(result.status === 'update' && [result.update.notes, result.update.date]).toEqual(['', '']);
  });

  it('reads a copy that is updated elsewhere as "managed", with the host\'s sentence', async () => {
    const message = 'This copy of Tavrix is updated by whoever installed it, such as your package manager';
    host = installFakeHost({ 'plugin:updater|check': () => ({ managed: true, currentVersion: '0.1.20', message }) });
    expect(await checkForUpdate()).toEqual({ status: 'managed', message });
  });

  it('turns a failure into an error with its text and logs it', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    host = installFakeHost({
      'plugin:updater|check': () => {
        throw 'Could not reach the update server: Connection refused';
      },
    });
    expect(await checkForUpdate()).toEqual({ status: 'error', message: 'Could not reach the update server: Connection refused' });
    expect(warn).toHaveBeenCalledWith('[updater] check failed:', 'Could not reach the update server: Connection refused');
  });

  it('calls nothing outside the desktop host', async () => {
    expect(await checkForUpdate()).toEqual({ status: 'unsupported' });
    host = installFakeHost({ 'plugin:updater|check': () => record('0.1.21') });
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)');
    expect(await checkForUpdate()).toEqual({ status: 'unsupported' });
    expect(host.calls).toEqual([]);
  });
});

describe('install', () => {
  it('streams the download over a channel, then restarts', async () => {
    host = installFakeHost({
      'plugin:updater|check': () => record('0.1.21'),
      'plugin:updater|download_and_install': (args, h) => {
        h.stream(args.onEvent, downloadEvents(1000, 500));
        return null;
      },
      // Like the host: a restart never answers, the process is replaced instead.
      'plugin:process|restart': () => new Promise(() => {}),
    });
    const result = await checkForUpdate();
    if (result.status !== 'update') throw new Error('no update');
    const seen: Array<number | null> = [];
    let settled = false;
    void result.update.install((f) => seen.push(f)).finally(() => (settled = true));
    await vi.waitFor(() => expect(host!.commands()).toContain('plugin:process|restart'));
    await Promise.resolve();
    expect(settled).toBe(false);
    expect(seen).toEqual([0, 0.5, 1, 1]);
    expect(host.calls[1]).toEqual({ cmd: 'plugin:updater|download_and_install', args: { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 7 } });
    expect(host.commands()).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart']);
  });

  it('does not restart when the install fails', async () => {
    host = installFakeHost({
      'plugin:updater|check': () => record('0.1.21'),
      'plugin:updater|download_and_install': () => {
        throw "The update's signature does not match the downloaded file";
      },
      'plugin:process|restart': () => new Promise(() => {}),
    });
    const result = await checkForUpdate();
    if (result.status !== 'update') throw new Error('no update');
    await expect(result.update.install()).rejects.toBe("The update's signature does not match the downloaded file");
    expect(host.commands()).not.toContain('plugin:process|restart');
  });
});
