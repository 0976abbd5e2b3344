import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, getUser, setUser, storeTokens } from '../../session';
import { fakeFetch, json, jwt } from '../../session/testSupport';

const scale = vi.hoisted(() => ({ downscaleImage: vi.fn(async (f: File) => f) }));
vi.mock('./downscaleImage', () => scale);

import { ChangeAvatarPage, refuseChosenFile } from './ChangeAvatarPage';

// Whole screens driven through the user's events; slow when the machine is busy.
const SCREEN_TEST_MS = 20_000;

/** A small file that reports `size` bytes. */
function file(size: number, name: string, type: string): File {
  const f = new File([new Uint8Array(Math.min(size, 16))], name, { type });
  Object.defineProperty(f, 'size', { value: size });
  return f;
}

function renderPage() {
  const router = createMemoryRouter([{ path: ':organization_nickname/profile/change-avatar', element: <ChangeAvatarPage /> }], {
    initialEntries: ['/acme/profile/change-avatar'],
  });
  return render(<RouterProvider router={router} />);
}

beforeEach(() => {
  clearSession();
  storeTokens(jwt({ sub: 'u1', username: 'ada' }), 'ref');
  setUser({ id: 'u1', first_name: 'Ada', last_name: 'Park', username: 'ada', email: 'ada@example.test', avatar_url: '' });
  vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: vi.fn(() => 'blob:preview'), revokeObjectURL: vi.fn() }));
});
afterEach(() => vi.unstubAllGlobals());

describe('change avatar', { timeout: SCREEN_TEST_MS }, () => {
  it.each([
    ['notes.txt', 10, 'text/plain', 'Please choose an image file.'],
    ['anim.gif', 10, 'image/gif', 'Only JPG and PNG images are supported.'],
    ['huge.jpg', 26214401, 'image/jpeg', 'Image must be 25MB or smaller.'],
    ['photo.JPEG', 10, 'image/pjpeg', null],
    ['big.png', 26214400, 'image/png', null],
  ])('%s of %i bytes (%s): %s', (name, size, type, refusal) => expect(refuseChosenFile(file(size, name, type))).toBe(refusal));

  it('uploads the prepared file and keeps the new address in the stored user record', async () => {
    const user = userEvent.setup();
    const { sent } = fakeFetch((r) =>
      r.method === 'POST'
        ? json(200, { success: true, data: { avatar_url: 'http://x/a.jpg' } })
        : json(200, { success: true, data: { username: 'ada', avatar_url: '' } }),
    );
    const { container } = renderPage();
    expect(screen.getByRole('button', { name: 'Save Avatar' })).toHaveProperty('disabled', true);
    await user.upload(container.querySelector('input[type=file]') as HTMLInputElement, file(2000, 'me.png', 'image/png'));
    expect(await screen.findByText('me.png')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Choose Different' })).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Save Avatar' }));
    expect(await screen.findByText('Avatar updated.')).toBeTruthy();
    const upload = sent.find((r) => r.method === 'POST')!;
    expect((upload.body as FormData).get('avatar')).toBeInstanceOf(File);
    expect(getUser()?.avatar_url).toBe('http://x/a.jpg');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Remove Photo' })).toBeTruthy());
  });
});
