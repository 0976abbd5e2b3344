import { useEffect, useRef, useState } from 'react';
import { Button } from '../../kit/Button';
import { detectPlatform } from '../../bridge/platform';
import {
  CHECK_INTERVAL_MS,
  FIRST_CHECK_DELAY_MS,
  checkForUpdate,
  installFailureText,
  readDismissedVersion,
  storeDismissedVersion,
  type OfferedUpdate,
} from './updater';
import { UpdateProgress } from './UpdateProgress';

/**
 * The update offer above every screen. Checks `firstCheckAfter` (8 seconds) after mount and then
 * every 6 hours; a version postponed with "Later" is not offered again while
 * the application runs. Renders nothing outside the desktop host.
 */
export function UpdateBanner({ firstCheckAfter = FIRST_CHECK_DELAY_MS }: { firstCheckAfter?: number } = {}) {
  const [desktop] = useState(() => detectPlatform().platform === 'Desktop');
  const [offer, setOffer] = useState<OfferedUpdate | null>(null);
  const [installing, setInstalling] = useState(false);
  const [fraction, setFraction] = useState<number | null>(0);
  const [error, setError] = useState('');
  const dismissed = useRef('');
  const busy = useRef(false);

  useEffect(() => {
    if (!desktop) return;
    dismissed.current = readDismissedVersion();
    let alive = true;
    let interval: ReturnType<typeof setInterval> | undefined;
    const run = async () => {
      const result = await checkForUpdate();
      if (!alive || busy.current) return;
      // A copy updated by whoever installed it never has anything to offer here.
      if (result.status === 'managed' && interval !== undefined) clearInterval(interval);
      if (result.status === 'update' && result.update.version !== dismissed.current) {
        setOffer(result.update);
      }
    };
    const start = () => {
      interval = setInterval(() => void run(), CHECK_INTERVAL_MS);
      void run();
    };
    const first = firstCheckAfter > 0 ? setTimeout(start, firstCheckAfter) : undefined;
    if (first === undefined) start();
    return () => {
      alive = false;
      clearTimeout(first);
      if (interval !== undefined) clearInterval(interval);
    };
  }, [desktop, firstCheckAfter]);

  if (!desktop || !offer) return null;

  const updateNow = async () => {
    busy.current = true;
    setInstalling(true);
    setError('');
    setFraction(0);
    try {
      await offer.install(setFraction);
    } catch (failure) {
      setError(installFailureText(failure));
      setInstalling(false);
      busy.current = false;
    }
  };

  const later = () => {
    dismissed.current = offer.version;
    storeDismissedVersion(offer.version);
    setOffer(null);
    setError('');
  };

  return (
    <div className="border-b border-violet-200 bg-accent-soft px-4 py-2 text-sm text-fg dark:border-violet-900">
      <div role="status" className="flex flex-wrap items-center gap-3">
        <p className="flex-1">
          Tavrix {offer.version} is available <span className="text-fg-muted">(you have {offer.currentVersion})</span>
        </p>
        {installing ? (
          <UpdateProgress fraction={fraction} />
        ) : (
          <div className="flex gap-2">
            <Button variant="primary" size="sm" onClick={() => void updateNow()}>
              Update now
            </Button>
            <Button variant="ghost" size="sm" onClick={later}>
              Later
            </Button>
          </div>
        )}
      </div>
      {error && (
        <p role="alert" className="mt-1 text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
    </div>
  );
}
