import { describe, expect, it } from 'vitest';
import { downscaleImage, type ImageKit } from './downscaleImage';

function fileOf(size: number, name: string, type: string): File {
  return new File([new Uint8Array(size)], name, { type });
}

/** A kit that decodes to a fixed size and encodes to the sizes given per quality. */
function fakeKit(width: number, height: number, sizeAt: (quality: number) => number | null) {
  const calls: string[] = [];
  const qualities: number[] = [];
  let drawn: [number, number] | null = null;
  const kit: ImageKit = {
    decode: async () => ({ width, height, source: {} as CanvasImageSource }),
    surface: (w, h) => {
      drawn = [w, h];
      const context = {
        set fillStyle(v: string) {
          calls.push(`fill ${v}`);
        },
        fillRect: () => calls.push('fillRect'),
        drawImage: () => calls.push('drawImage'),
      } as unknown as CanvasRenderingContext2D;
      return {
        context,
        encode: async (q) => {
          qualities.push(q);
          const size = sizeAt(q);
          return size === null ? null : new Blob([new Uint8Array(size)], { type: 'image/jpeg' });
        },
      };
    },
  };
  return { kit, calls, qualities, drawn: () => drawn };
}

describe('downscaleImage', () => {
  it('shrinks a large photo to at most 512 px, flattened onto white, as a JPEG', async () => {
    const f = fakeKit(4000, 3000, () => 90_000);
    const out = await downscaleImage(fileOf(6_000_000, 'holiday.photo.JPG', 'image/jpeg'), {}, f.kit);
    expect(f.drawn()).toEqual([512, 384]);
    expect(f.calls).toEqual(['fill #ffffff', 'fillRect', 'drawImage']);
    expect(out.type).toBe('image/jpeg');
    expect(out.name).toBe('holiday.photo.jpg');
    expect(out.size).toBe(90_000);
  });

  it('uploads a small picture unchanged', async () => {
    const f = fakeKit(300, 300, () => 10);
    const file = fileOf(200_000, 'me.png', 'image/png');
    expect(await downscaleImage(file, {}, f.kit)).toBe(file);
    expect(f.qualities).toEqual([]);
  });

  it('lowers the quality at most twice while the result is too big', async () => {
    const f = fakeKit(1000, 500, () => 500_000);
    const out = await downscaleImage(fileOf(3_000_000, '.png', 'image/png'), {}, f.kit);
    expect(f.qualities).toEqual([0.85, 0.7, 0.55]);
    expect(out.name).toBe('avatar.jpg');
  });

  it.each([
    ['an unreadable image', { decode: async () => null, surface: () => null } satisfies ImageKit],
    ['an image without size', { decode: async () => ({ width: 0, height: 0, source: {} as CanvasImageSource }), surface: () => null } satisfies ImageKit],
  ])('returns the given file for %s', async (_name, kit: ImageKit) => {
    const file = fileOf(900_000, 'x.png', 'image/png');
    expect(await downscaleImage(file, {}, kit)).toBe(file);
  });

  it('keeps an unscaled file that re-encoding would not make smaller', async () => {
    const f = fakeKit(400, 400, () => 600_000);
    const file = fileOf(500_000, 'x.png', 'image/png');
    expect(await downscaleImage(file, {}, f.kit)).toBe(file);
  });
});
