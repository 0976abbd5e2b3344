import { useEffect, useId, useRef, useState, type ChangeEvent } from 'react';
import ImageIcon from 'lucide-react/icons/image';
import { Button } from '../../kit/Button';
import { DOWNSCALE_DEFAULTS, downscaleImage } from '../../account/profile/downscaleImage';

export const LOGO_TYPES = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'] as const;
/** Files above this are refused before they are read. */
export const MAX_CHOSEN_LOGO_BYTES = 25 * 1024 * 1024;

/** Why a chosen file cannot be a logo, before anything is read or sent; null when it may be. */
export function refuseLogoFile(file: Pick<File, 'type' | 'size'>): string | null {
  if (!(LOGO_TYPES as readonly string[]).includes(file.type)) return 'Choose a PNG, JPEG, WebP or GIF image.';
  if (file.size > MAX_CHOSEN_LOGO_BYTES) return 'The image must be 25 MB or smaller.';
  return null;
}

export interface LogoUploaderProps {
  /** The saved logo's address ('' for none). */
  logoUrl: string;
  /** Immediate mode: uploads the shrunk file and answers the new address. */
  upload?: (file: File) => Promise<string>;
  /** Removes the saved logo on the server. */
  remove?: () => Promise<void>;
  /** Pending mode: told of the chosen file (null when discarded). */
  onPending?: (file: File | null) => void;
  /** Told of the saved address after an upload or removal. */
  onSaved?: (url: string) => void;
  disabled?: boolean;
  caption?: string;
  /** Shrinks the chosen image; the browser's by default, a fake in tests. */
  shrink?: (file: File) => Promise<File>;
}

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

/** A logo with its preview, chooser and remove button, shared by customer organizations and the workspace profile. */
export function LogoUploader({ logoUrl, upload, remove, onPending, onSaved, disabled = false, caption = 'Logo', shrink = downscaleImage }: LogoUploaderProps) {
  const [saved, setSaved] = useState(logoUrl);
  const [pending, setPending] = useState<{ file: File; preview: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [broken, setBroken] = useState('');
  const chooser = useRef<HTMLInputElement>(null);
  const hintId = useId();

  // A new address from the owner (the record loaded) replaces the shown one.
  const [given, setGiven] = useState(logoUrl);
  if (given !== logoUrl) {
    setGiven(logoUrl);
    setSaved(logoUrl);
  }
  useEffect(
    () => () => {
      if (pending) URL.revokeObjectURL(pending.preview);
    },
    [pending],
  );

  const shown = pending?.preview ?? (saved && broken !== saved ? saved : '');
  const off = busy || disabled;

  const choose = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Reset, so that choosing the same file again is a new choice.
    e.target.value = '';
    if (!file) return;
    setError('');
    const refusal = refuseLogoFile(file);
    if (refusal) {
      setError(refusal);
      return;
    }
    setBusy(true);
    try {
      const small = await shrink(file);
      if (small.size > DOWNSCALE_DEFAULTS.maxBytes) throw new Error('');
      if (upload) {
        const url = await upload(small);
        setSaved(url);
        onSaved?.(url);
      } else {
        setPending({ file: small, preview: URL.createObjectURL(small) });
        onPending?.(small);
      }
    } catch (err) {
      setError(messageOf(err, 'That image could not be used.'));
    } finally {
      setBusy(false);
    }
  };

  const discard = async () => {
    setError('');
    if (pending) {
      setPending(null);
      onPending?.(null);
    }
    if (!saved) return;
    setBusy(true);
    try {
      if (remove) await remove();
      setSaved('');
      onSaved?.('');
    } catch (err) {
      setError(messageOf(err, 'The logo could not be removed.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex items-start gap-4">
      <span className="flex size-20 shrink-0 items-center justify-center overflow-hidden rounded-lg border border-slate-200 bg-slate-50 dark:border-slate-700 dark:bg-slate-800">
        {shown ? (
          <img src={shown} alt={`${caption} preview`} className="size-full object-cover" onError={() => setBroken(shown)} />
        ) : (
          <ImageIcon aria-hidden="true" size={28} className="text-fg-muted" />
        )}
      </span>
      <div className="min-w-0 space-y-2">
        <p className="text-sm font-medium">{caption}</p>
        <p id={hintId} className="text-xs text-slate-600 dark:text-slate-300">
          PNG, JPEG, WebP or GIF. A square image works best.
        </p>
        <div className="flex flex-wrap gap-2">
          <Button size="sm" disabled={off} aria-describedby={hintId} onClick={() => chooser.current?.click()}>
            {busy ? 'Working…' : shown ? 'Change' : 'Upload'}
          </Button>
          {shown ? (
            <Button size="sm" variant="ghost" disabled={off} onClick={() => void discard()}>
              Remove
            </Button>
          ) : null}
        </div>
        <input ref={chooser} type="file" accept={LOGO_TYPES.join(',')} className="hidden" tabIndex={-1} aria-label={caption} onChange={(e) => void choose(e)} />
        {error ? (
          <p role="alert" className="text-sm text-red-700 dark:text-red-300">
            {error}
          </p>
        ) : null}
      </div>
    </div>
  );
}
