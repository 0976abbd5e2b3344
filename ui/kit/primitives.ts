import { useEffect, useState } from 'react';
import { lazyModule } from './lazyModule';

/*
 * The dialog, menu, popover, tooltip and switch primitives are one chunk of their own, loaded the
 * first time one of them is opened, focused or shown, so the first page carries none of them.
 * Once loaded they render synchronously, like any other component.
 */
export type Primitives = typeof import('./parts');

const primitives = lazyModule<Primitives>(() => import('./parts'), 'the interface primitives');

export const loadPrimitives = primitives.load;
export const loadedPrimitives = primitives.loaded;
export const usePrimitives = primitives.use;

/**
 * For a dialog or popover opened before the primitives were in: false for the first render with
 * them, true after. Mounting it closed and opening it on the next render goes the way it always
 * does when the primitives were loaded already; mounted open, its focus handling (where focus
 * returns to, which layer Escape closes) would start from a different state.
 */
export function useMountedClosedFirst(parts: Primitives | null): boolean {
  const [settled, setSettled] = useState(parts !== null);
  useEffect(() => {
    // The second render is the point: the frame mounts closed in one commit and opens in the next.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (parts && !settled) setSettled(true);
  }, [parts, settled]);
  return settled;
}

/** Starts loading on a user's action: after a failed load, the next press or focus tries again. */
export function wantPrimitives(): void {
  loadPrimitives().catch((error: unknown) => console.warn('Could not load the interface primitives:', error));
}
