import { useEffect, useSyncExternalStore } from 'react';

/** A module loaded on first use; once in, components that use it render synchronously. */
export interface LazyModule<T> {
  /** Loads the module once; a failed load (the network was away) may be tried again. */
  load(): Promise<T>;
  /** The module if it is in, else null. */
  loaded(): T | null;
  /** The module once loaded; starts loading it while `wanted`, and renders again when it arrives. */
  use(wanted: boolean): T | null;
}

export function lazyModule<T>(importer: () => Promise<T>, what: string): LazyModule<T> {
  let module: T | null = null;
  let loading: Promise<T> | null = null;
  const listeners = new Set<() => void>();
  const loaded = () => module;
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };
  const load = () => {
    if (module) return Promise.resolve(module);
    loading ??= importer().then(
      (m) => {
        module = m;
        for (const listener of listeners) listener();
        return m;
      },
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
    return loading;
  };
  function use(wanted: boolean): T | null {
    const current = useSyncExternalStore(subscribe, loaded, loaded);
    useEffect(() => {
      if (wanted && !current) load().catch((error: unknown) => console.warn(`Could not load ${what}:`, error));
    }, [wanted, current]);
    return current;
  }
  return { load, loaded, use };
}
