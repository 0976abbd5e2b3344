import { useEffect, useSyncExternalStore } from 'react';

/*
 * The dialog, menu, popover, tooltip and switch primitives are one chunk of their own, loaded the
 * first time one of them is opened, focused or shown, so the first page carries none of them.
 * Once loaded they render synchronously, like any other component.
 */
export type Primitives = typeof import('./parts');

let loaded: Primitives | null = null;
let loading: Promise<Primitives> | null = null;
const listeners = new Set<() => void>();

/** Loads the primitives' chunk once; a failed load (the network was away) may be tried again. */
export function loadPrimitives(): Promise<Primitives> {
  if (loaded) return Promise.resolve(loaded);
  loading ??= import('./parts').then(
    (parts) => {
      loaded = parts;
      for (const listener of listeners) listener();
      return parts;
    },
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The primitives if their chunk is in, else null. */
export function loadedPrimitives(): Primitives | null {
  return loaded;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The primitives once loaded; starts loading them while `wanted`, and renders again when they arrive. */
export function usePrimitives(wanted: boolean): Primitives | null {
  const parts = useSyncExternalStore(subscribe, loadedPrimitives, loadedPrimitives);
  useEffect(() => {
    if (wanted && !parts) loadPrimitives().catch((error: unknown) => console.warn('Could not load the interface primitives:', error));
  }, [wanted, parts]);
  return parts;
}
