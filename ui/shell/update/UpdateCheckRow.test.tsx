import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadEvents, installFakeHost, record, type FakeHost } from './fakeHost';
import { UpdateCheckRow } from './UpdateCheckRow';

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
});

const row = () => screen.getByRole('button', { name: /Check for updates/ }) as HTMLButtonElement;
const status = () => screen.getByTestId('update-check-status');

async function clickRow() {
  await act(async () => {
    fireEvent.click(row());
  });
}

describe('UpdateCheckRow', () => {
  it('starts idle and reports the latest version for an equal release', async () => {
    host = installFakeHost({ 'plugin:updater|check': () => null });
    render(<UpdateCheckRow />);
    expect(status().textContent).toBe('The app also checks on its own every few hours');
    await clickRow();
    expect(status().textContent).toBe("You're on the latest version");
    expect(screen.queryByRole('button', { name: 'Update now' })).toBeNull();
  });

  it('says where updates come from for a copy that cannot update itself, and offers nothing', async () => {
    const message = 'This copy of Tavrix is updated by whoever installed it, such as your package manager';
    host = installFakeHost({ 'plugin:updater|check': () => ({ managed: true, currentVersion: '0.1.20', message }) });
    render(<UpdateCheckRow />);
    await clickRow();
    expect(status().textContent).toBe(message);
    expect(status().className).not.toContain('text-red');
    expect(screen.queryByRole('button', { name: 'Update now' })).toBeNull();
  });

  it('is disabled while checking and names the update server', async () => {
    let answer: ((value: unknown) => void) | undefined;
    host = installFakeHost({ 'plugin:updater|check': () => new Promise((resolve) => (answer = resolve)) });
    render(<UpdateCheckRow />);
    await clickRow();
    expect(status().textContent).toBe('Checking 127.0.0.1…');
    expect(row().disabled).toBe(true);
    fireEvent.click(row());
    expect(host.calls).toHaveLength(1);
    await act(async () => answer?.(null));
    expect(row().disabled).toBe(false);
  });

  it('offers a found release and installs it with progress', async () => {
    let finish: (() => void) | undefined;
    host = installFakeHost({
      'plugin:updater|check': () => record('0.1.21'),
      'plugin:updater|download_and_install': (args, h) =>
        new Promise<null>((resolve) => {
          finish = () => {
            h.stream(args.onEvent, downloadEvents(1000, 250));
            resolve(null);
          };
        }),
      'plugin:process|restart': () => new Promise(() => {}),
    });
    render(<UpdateCheckRow />);
    await clickRow();
    expect(status().textContent).toBe('Version 0.1.21 is available');
    expect(screen.getByText('Tavrix 0.1.21 · you have 0.1.20')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    });
    expect(screen.queryByRole('button', { name: 'Update now' })).toBeNull();
    expect(row().disabled).toBe(true);
    expect(screen.getByText('0%')).toBeTruthy();
    await act(async () => finish?.());
    expect(screen.getByText('Installing, the app will restart…')).toBeTruthy();
    expect((screen.getByTestId('update-progress-bar') as HTMLElement).style.width).toBe('100%');
    expect(host.commands().at(-1)).toBe('plugin:process|restart');
  });

  it('shows failures in red, with the fixed sentences when there is no message', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const answers: unknown[] = ['The update server answered 500 for the update manifest', ''];
    host = installFakeHost({
      'plugin:updater|check': () => {
        const next = answers.shift();
        if (next === undefined) return record('0.1.21');
        throw next;
      },
      'plugin:updater|download_and_install': () => Promise.reject(''),
    });
    render(<UpdateCheckRow />);
    await clickRow();
    expect(status().textContent).toBe('The update server answered 500 for the update manifest');
    expect(status().className).toContain('text-red-600');
    await clickRow();
    expect(status().textContent).toBe('Could not reach the update server');
    await clickRow();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    });
    expect(status().textContent).toBe('The update could not be installed.');
    expect(row().disabled).toBe(false);
  });

  it('is not shown outside the desktop host', async () => {
    const web = render(<UpdateCheckRow />);
    expect(web.container.innerHTML).toBe('');
    web.unmount();
    host = installFakeHost({ 'plugin:updater|check': () => record('0.1.21') });
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (iPad; CPU OS 16_2 like Mac OS X)');
    const { container } = render(<UpdateCheckRow />);
    expect(container.innerHTML).toBe('');
    expect(host.calls).toEqual([]);
  });
});
