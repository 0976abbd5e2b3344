import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { LogoUploader, refuseLogoFile } from './LogoUploader';

const png = (bytes = 10, name = 'logo.png', type = 'image/png') => new File([new Uint8Array(bytes)], name, { type });
const same = async (f: File) => f;
const chooser = () => screen.getByLabelText('Logo') as HTMLInputElement;

describe('logo uploader', () => {
  it.each([
    ['an image of an accepted kind', png(), null],
    ['a text file', png(10, 'notes.txt', 'text/plain'), 'Choose a PNG, JPEG, WebP or GIF image.'],
    ['an SVG drawing', png(10, 'x.svg', 'image/svg+xml'), 'Choose a PNG, JPEG, WebP or GIF image.'],
    ['an image above 25 MB', { type: 'image/jpeg', size: 25 * 1024 * 1024 + 1 }, 'The image must be 25 MB or smaller.'],
  ])('judges %s before reading it', (_, file, text) => {
    expect(refuseLogoFile(file)).toBe(text);
  });

  it('refuses a non-image with its text and never uploads or shrinks it', async () => {
    const upload = vi.fn(async () => 'http://x/logo');
    const shrink = vi.fn(same);
    render(<LogoUploader logoUrl="" upload={upload} shrink={shrink} />);
    fireEvent.change(chooser(), { target: { files: [png(10, 'a.txt', 'text/plain')] } });
    expect((await screen.findByRole('alert')).textContent).toBe('Choose a PNG, JPEG, WebP or GIF image.');
    expect(shrink).not.toHaveBeenCalled();
    expect(upload).not.toHaveBeenCalled();
  });

  it('refuses an image still too large after shrinking, before any upload', async () => {
    const upload = vi.fn(async () => 'http://x/logo');
    render(<LogoUploader logoUrl="" upload={upload} shrink={async () => png(409601, 'big.jpg', 'image/jpeg')} />);
    fireEvent.change(chooser(), { target: { files: [png()] } });
    expect((await screen.findByRole('alert')).textContent).toBe('That image could not be used.');
    expect(upload).not.toHaveBeenCalled();
  });

  it('uploads the same file chosen twice, twice, and shows the answered address', async () => {
    const upload = vi.fn(async () => 'http://x/new-logo');
    const onSaved = vi.fn();
    render(<LogoUploader logoUrl="" upload={upload} onSaved={onSaved} shrink={same} />);
    const file = png();
    await userEvent.upload(chooser(), file);
    await waitFor(() => expect(upload).toHaveBeenCalledTimes(1));
    await userEvent.upload(chooser(), file);
    await waitFor(() => expect(upload).toHaveBeenCalledTimes(2));
    expect(screen.getByRole('img').getAttribute('src')).toBe('http://x/new-logo');
    expect(onSaved).toHaveBeenLastCalledWith('http://x/new-logo');
    expect(screen.getByRole('button', { name: 'Change' })).toBeTruthy();
  });

  it('shows the upload error text from the operation', async () => {
    render(<LogoUploader logoUrl="" upload={async () => Promise.reject(new Error('Upload failed (500)'))} shrink={same} />);
    await userEvent.upload(chooser(), png());
    expect((await screen.findByRole('alert')).textContent).toBe('Upload failed (500)');
  });

  it('discards a pending file without a request, and removes a saved logo through the operation', async () => {
    URL.createObjectURL = vi.fn(() => 'blob:preview');
    URL.revokeObjectURL = vi.fn();
    const onPending = vi.fn();
    const remove = vi.fn(async () => {});
    const { unmount } = render(<LogoUploader logoUrl="" onPending={onPending} remove={remove} shrink={same} />);
    await userEvent.upload(chooser(), png());
    expect((await screen.findByRole('img')).getAttribute('src')).toBe('blob:preview');
    await userEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(onPending).toHaveBeenLastCalledWith(null);
    expect(remove).not.toHaveBeenCalled();
    expect(screen.queryByRole('img')).toBeNull();
    unmount();

    render(<LogoUploader logoUrl="http://x/saved" remove={remove} />);
    await userEvent.click(screen.getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(remove).toHaveBeenCalledTimes(1));
    expect(screen.getByRole('button', { name: 'Upload' })).toBeTruthy();
  });

  it('falls back to the placeholder when the saved logo fails to load', () => {
    render(<LogoUploader logoUrl="http://x/missing" />);
    fireEvent.error(screen.getByRole('img'));
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByRole('button', { name: 'Upload' })).toBeTruthy();
  });
});
