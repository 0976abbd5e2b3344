import { useState } from 'react';
import RefreshCw from 'lucide-react/icons/refresh-cw';
import { Button } from '../../kit/Button';
import { cx } from '../../kit/cx';
import { config } from '../../config';
import { detectPlatform } from '../../bridge/platform';
import { checkForUpdate, installFailureText, type OfferedUpdate } from './updater';
import { UpdateProgress } from './UpdateProgress';

type RowState = 'idle' | 'checking' | 'current' | 'found' | 'managed' | 'error';

function updateServerHost(): string {
  try {
    return new URL(config.updateServerUrl).hostname;
  } catch {
    return config.updateServerUrl;
  }
}

/**
 * The "Check for updates" row of the profile's About section, with the panel
 * that offers a found release. Renders nothing outside the desktop host.
 */
export function UpdateCheckRow({ className }: { className?: string }) {
  const [desktop] = useState(() => detectPlatform().platform === 'Desktop');
  const [state, setState] = useState<RowState>('idle');
  const [offer, setOffer] = useState<OfferedUpdate | null>(null);
  const [error, setError] = useState('');
  const [installing, setInstalling] = useState(false);
  const [fraction, setFraction] = useState<number | null>(0);

  if (!desktop) return null;

  const check = async () => {
    if (state === 'checking' || installing) return;
    setState('checking');
    setError('');
    const result = await checkForUpdate();
    switch (result.status) {
      case 'update':
        setOffer(result.update);
        setState('found');
        break;
      case 'current':
        setOffer(null);
        setState('current');
        break;
      case 'managed':
        setOffer(null);
        setError(result.message);
        setState('managed');
        break;
      case 'error':
        setError(result.message);
        setState('error');
        break;
      case 'unsupported':
        setState('idle');
        break;
    }
  };

  const install = async () => {
    if (!offer || installing) return;
    setInstalling(true);
    setFraction(0);
    try {
      await offer.install(setFraction);
    } catch (failure) {
      setError(installFailureText(failure));
      setState('error');
      setInstalling(false);
    }
  };

  const status = {
    idle: 'The app also checks on its own every few hours',
    checking: `Checking ${updateServerHost()}…`,
    current: "You're on the latest version",
    found: offer ? `Version ${offer.version} is available` : '',
    managed: error,
    error: error || 'Could not reach the update server',
  }[state];

  return (
    <div className={className}>
      <button
        type="button"
        onClick={() => void check()}
        disabled={state === 'checking' || installing}
        className="flex w-full items-center gap-3 rounded-md px-3 py-2 text-left hover:bg-surface-muted focus-visible:outline-2 focus-visible:outline-focus disabled:cursor-not-allowed"
      >
        <RefreshCw aria-hidden="true" className={cx('h-5 w-5 text-fg-muted', state === 'checking' && 'animate-spin')} />
        <span className="flex flex-col">
          <span className="text-sm font-medium text-fg">Check for updates</span>
          <span data-testid="update-check-status" className={cx('text-sm', state === 'error' ? 'text-red-600 dark:text-red-400' : 'text-fg-muted')}>
            {status}
          </span>
        </span>
      </button>
      {state === 'found' && offer && (
        <div className="mx-3 mt-2 flex flex-wrap items-center gap-3 rounded-md border border-violet-200 bg-accent-soft px-3 py-2 text-sm dark:border-violet-900">
          <p className="flex-1 text-fg">
            Tavrix {offer.version} · you have {offer.currentVersion}
          </p>
          {installing ? (
            <UpdateProgress fraction={fraction} />
          ) : (
            <Button variant="primary" size="sm" onClick={() => void install()}>
              Update now
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
