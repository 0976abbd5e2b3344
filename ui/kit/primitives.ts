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

/** Starts loading on a user's action: after a failed load, the next press or focus tries again. */
export function wantPrimitives(): void {
  loadPrimitives().catch((error: unknown) => console.warn('Could not load the interface primitives:', error));
}
