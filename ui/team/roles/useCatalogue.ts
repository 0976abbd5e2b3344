import { useEffect, useState } from 'react';
import type { Permission } from './role';
import { roles } from './rolesService';

/** The permission catalogue of the nickname's server: null until it arrives (a failed load reads as empty). */
export function useCatalogue(nick: string): Permission[] | null {
  const [loaded, setLoaded] = useState<{ nick: string; list: Permission[] } | null>(null);
  useEffect(() => {
    const controller = new AbortController();
    roles
      .catalogue(nick, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) console.error('Failed to load permissions', answer.status);
        setLoaded({ nick, list: answer.success ? answer.value : [] });
      })
      .catch((error: unknown) => {
        if (controller.signal.aborted) return;
        console.error('Failed to load permissions', error);
        setLoaded({ nick, list: [] });
      });
    return () => controller.abort();
  }, [nick]);
  return loaded && loaded.nick === nick ? loaded.list : null;
}
