import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { Button } from '../../kit/Button';
import { accessTokenClaims, getUser, setUser } from '../../session';
import { accountApi } from '../accountApi';
import { FormMessage } from '../formParts';
import { downscaleImage } from './downscaleImage';
import { ProfileFrame, cardClass } from './ProfileFrame';

export const MAX_CHOSEN_BYTES = 26214400;
export const MAX_UPLOAD_BYTES = 5242880;
const ACCEPTED = /\.(jpe?g|png)$/i;

interface Pending {
  file: File;
  preview: string;
}

/** Why a chosen file is refused before it is read, or null. */
export function refuseChosenFile(file: File): string | null {
  if (!file.type.startsWith('image/')) return 'Please choose an image file.';
  if (!ACCEPTED.test(file.name) && file.type !== 'image/jpeg' && file.type !== 'image/png') return 'Only JPG and PNG images are supported.';
  if (file.size > MAX_CHOSEN_BYTES) return 'Image must be 25MB or smaller.';
  return null;
}

function storeAvatar(url: string) {
  const stored = getUser();
  if (stored) setUser({ ...stored, avatar_url: url });
}

/** "/{nick}/profile/change-avatar": the user's photo. */
export function ChangeAvatarPage() {
  const [avatar, setAvatar] = useState('');
  const [initial, setInitial] = useState(() => {
    const claims = accessTokenClaims();
    return (String(claims?.username ?? claims?.name ?? 'U')[0] ?? 'U').toUpperCase();
  });
  const [pending, setPending] = useState<Pending | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [busy, setBusy] = useState<'' | 'saving' | 'removing'>('');
  const [error, setError] = useState('');
  const [done, setDone] = useState('');
  const picker = useRef<HTMLInputElement>(null);
  const previewRef = useRef<string | null>(null);

  const setPreview = (next: Pending | null) => {
    if (previewRef.current) URL.revokeObjectURL(previewRef.current);
    previewRef.current = next?.preview ?? null;
    setPending(next);
  };

  useEffect(() => {
    const abort = new AbortController();
    accountApi
      .getUser(abort.signal)
      .then((answer) => {
        if (!answer.success) return;
        const { account } = answer.value;
        setAvatar(account.avatarUrl);
        const name = account.username || account.firstName;
        if (name) setInitial(name[0].toUpperCase());
      })
      .catch((err: unknown) => {
        if (!abort.signal.aborted) console.warn('Could not load the profile:', err);
      });
    return () => {
      abort.abort();
      if (previewRef.current) URL.revokeObjectURL(previewRef.current);
    };
  }, []);

  const clearPicker = () => {
    if (picker.current) picker.current.value = '';
  };

  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    setError('');
    setDone('');
    const refusal = refuseChosenFile(file);
    if (refusal) {
      setError(refusal);
      clearPicker();
      return;
    }
    setPreparing(true);
    try {
      const small = await downscaleImage(file);
      if (small.size > MAX_UPLOAD_BYTES) {
        setError('That image is too large to upload. Please try a smaller one.');
        return;
      }
      setPreview({ file: small, preview: URL.createObjectURL(small) });
    } catch (err) {
      console.warn('Could not read the image:', err);
      setError('Could not read that image. Please try another.');
    } finally {
      setPreparing(false);
    }
  };

  const cancel = () => {
    setPreview(null);
    setError('');
    setDone('');
    clearPicker();
  };

  const save = async () => {
    if (!pending || busy) return;
    setError('');
    setDone('');
    setBusy('saving');
    try {
      const answer = await accountApi.uploadAvatar(pending.file, pending.file.name);
      if (!answer.success) {
        setError(answer.value.message ?? 'Could not upload your avatar.');
        return;
      }
      const url = answer.value.avatar_url;
      setAvatar(url);
      storeAvatar(url);
      setPreview(null);
      clearPicker();
      setDone('Avatar updated.');
    } catch (err) {
      console.warn('Could not upload the avatar:', err);
      setError('Failed to upload. Please try again.');
    } finally {
      setBusy('');
    }
  };

  const remove = async () => {
    if (busy) return;
    setError('');
    setDone('');
    setBusy('removing');
    try {
      const answer = await accountApi.removeAvatar();
      if (!answer.success) {
        setError(answer.value.message ?? 'Could not remove your avatar.');
        return;
      }
      setAvatar('');
      storeAvatar('');
      setDone('Avatar removed.');
    } catch (err) {
      console.warn('Could not remove the avatar:', err);
      setError('Failed to remove. Please try again.');
    } finally {
      setBusy('');
    }
  };

  const shown = pending?.preview ?? avatar;

  return (
    <ProfileFrame title="Change Avatar">
      <div className={`${cardClass} flex flex-col items-center gap-4 p-6 text-center`}>
        <span className="flex h-32 w-32 items-center justify-center overflow-hidden rounded-full bg-violet-600 text-4xl font-semibold text-white">
          {shown ? <img src={shown} alt="Your avatar" className="h-full w-full object-cover" /> : <span aria-hidden="true">{initial}</span>}
        </span>
        {pending ? <p className="text-sm text-fg-muted">{pending.file.name}</p> : null}
        <p className="text-sm text-fg-muted">JPG or PNG, up to 25MB. Large photos are resized automatically.</p>
        <input ref={picker} type="file" accept="image/png,image/jpeg" className="sr-only" tabIndex={-1} aria-hidden="true" onChange={(e) => void choose(e)} />
        <div className="flex flex-wrap justify-center gap-2">
          <Button onClick={() => picker.current?.click()} disabled={preparing || busy !== ''}>
            {preparing ? 'Preparing…' : pending ? 'Choose Different' : 'Choose Image'}
          </Button>
          {pending ? (
            <Button onClick={cancel} disabled={busy !== ''}>
              Cancel
            </Button>
          ) : avatar ? (
            <Button variant="danger" onClick={() => void remove()} disabled={busy !== '' || preparing}>
              {busy === 'removing' ? 'Removing…' : 'Remove Photo'}
            </Button>
          ) : null}
          <Button variant="primary" onClick={() => void save()} disabled={!pending || busy !== '' || preparing}>
            {busy === 'saving' ? 'Saving…' : 'Save Avatar'}
          </Button>
        </div>
        <FormMessage text={error} />
        <FormMessage text={done} tone="success" />
      </div>
    </ProfileFrame>
  );
}

export const Component = ChangeAvatarPage;
