import type { RootPlugin } from '../extensions';
import { UpdateBanner } from './UpdateBanner';

/** The update offer above every screen; it renders and checks only inside the desktop host. */
export const updateBannerPlugin: RootPlugin = { name: 'update banner', Banner: UpdateBanner };
