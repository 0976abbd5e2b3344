// The window's width as a screen needs it: read again on every resize, the screen rendering
// again only when what it makes of the width changes.
import { useSyncExternalStore } from 'react';

function subscribe(notify: () => void): () => void {
  window.addEventListener('resize', notify);
  return () => window.removeEventListener('resize', notify);
}

/** `select` of the window's width (a value compared with Object.is: a flag, a layout name). */
export function useViewportWidth<T>(select: (width: number) => T): T {
  return useSyncExternalStore(
    subscribe,
    () => select(window.innerWidth),
    () => select(1280),
  );
}
