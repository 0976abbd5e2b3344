import { useEffect, useState } from 'react';
import type { RootPlugin } from '../extensions';
import { detectPlatform } from '../../bridge/platform';
import { lazyModule } from '../../kit/lazyModule';
import { FIRST_CHECK_DELAY_MS } from './schedule';

// Nothing of the update flow shows before the first check, so its code comes when that is due.
const banner = lazyModule(() => import('./UpdateBanner'), 'the update offer');

function LazyUpdateBanner() {
  const [desktop] = useState(() => detectPlatform().platform === 'Desktop');
  const [due, setDue] = useState(false);
  useEffect(() => {
    if (!desktop) return;
    const timer = setTimeout(() => setDue(true), FIRST_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [desktop]);
  const loaded = banner.use(due);
  return loaded ? <loaded.UpdateBanner firstCheckAfter={0} /> : null;
}

/** The update offer above every screen; it renders and checks only inside the desktop host. */
export const updateBannerPlugin: RootPlugin = { name: 'update banner', Banner: LazyUpdateBanner };
