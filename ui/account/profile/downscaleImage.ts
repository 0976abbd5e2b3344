// Shrinks a photo before upload: at most `maxDimension` pixels on its longer
// side and `maxBytes` in size, as a JPEG on a white background.

export interface DownscaleOptions {
  maxDimension?: number;
  maxBytes?: number;
  minQuality?: number;
}

export const DOWNSCALE_DEFAULTS: Required<DownscaleOptions> = { maxDimension: 512, maxBytes: 409600, minQuality: 0.5 };
const FIRST_QUALITY = 0.85;
const QUALITY_STEP = 0.15;

export interface DecodedImage {
  width: number;
  height: number;
  source: CanvasImageSource;
  close?: () => void;
}

export interface DrawingSurface {
  context: Pick<CanvasRenderingContext2D, 'fillStyle' | 'fillRect' | 'drawImage'>;
  encode: (quality: number) => Promise<Blob | null>;
}

/** How images are decoded and drawn; the browser's by default, fakes in tests. */
export interface ImageKit {
  decode: (file: File) => Promise<DecodedImage | null>;
  surface: (width: number, height: number) => DrawingSurface | null;
}

async function decodeWithElement(file: File): Promise<DecodedImage | null> {
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    return { width: img.naturalWidth, height: img.naturalHeight, source: img };
  } catch {
    return null;
  } finally {
    // Drawing happens after decoding; the element keeps its pixels.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

export const browserImageKit: ImageKit = {
  async decode(file) {
    if (typeof createImageBitmap === 'function') {
      try {
        const bitmap = await createImageBitmap(file, { imageOrientation: 'from-image' });
        return { width: bitmap.width, height: bitmap.height, source: bitmap, close: () => bitmap.close() };
      } catch {
        // Some decoders refuse the options or the format: fall back to an image element.
      }
    }
    return decodeWithElement(file);
  },
  surface(width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) return null;
    return { context, encode: (quality) => new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality)) };
  },
};

function jpegName(name: string): string {
  const base = name.replace(/\.[^./\\]*$/, '');
  return `${base || 'avatar'}.jpg`;
}

/** The given file when it is already small enough (or cannot be read), else a smaller JPEG. */
export async function downscaleImage(file: File, options: DownscaleOptions = {}, kit: ImageKit = browserImageKit): Promise<File> {
  const { maxDimension, maxBytes, minQuality } = { ...DOWNSCALE_DEFAULTS, ...options };
  const image = await kit.decode(file).catch(() => null);
  if (!image || !image.width || !image.height) return file;
  try {
    const scale = Math.min(1, maxDimension / Math.max(image.width, image.height));
    if (scale === 1 && file.size <= maxBytes) return file;
    const width = Math.max(1, Math.round(image.width * scale));
    const height = Math.max(1, Math.round(image.height * scale));
    const surface = kit.surface(width, height);
    if (!surface) return file;
    // JPEG has no transparency: transparent parts become white, not black.
    surface.context.fillStyle = '#ffffff';
    surface.context.fillRect(0, 0, width, height);
    surface.context.drawImage(image.source, 0, 0, width, height);

    let quality = FIRST_QUALITY;
    let blob = await surface.encode(quality);
    while (blob && blob.size > maxBytes) {
      const next = Math.round((quality - QUALITY_STEP) * 100) / 100;
      if (next < minQuality) break;
      quality = next;
      blob = await surface.encode(quality);
    }
    if (!blob) return file;
    if (scale === 1 && blob.size >= file.size) return file;
    return new File([blob], jpegName(file.name), { type: 'image/jpeg' });
  } finally {
    image.close?.();
  }
}
