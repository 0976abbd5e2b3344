// The organization's saved replies for the composer, loaded the first time they are wanted.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { SavedReply } from './savedReplies';
import { savedReplies } from './savedRepliesService';

export interface SavedRepliesState {
  loading: boolean;
  error: string;
  items: SavedReply[];
}

const FAILED = 'Could not load the saved replies.';

/** The replies and `want()`, which starts the load once (again after a failure). */
export function useSavedReplies(nick: string): SavedRepliesState & { want(): void } {
  const [state, setState] = useState<SavedRepliesState>({ loading: false, error: '', items: [] });
  const asked = useRef<AbortController | null>(null);
  useEffect(() => () => asked.current?.abort(), []);
  const want = useCallback(() => {
    if (asked.current) return;
    const controller = new AbortController();
    asked.current = controller;
    setState((s) => ({ ...s, loading: true, error: '' }));
    const failed = () => {
      if (controller.signal.aborted) return;
      asked.current = null;
      setState({ loading: false, error: FAILED, items: [] });
    };
    savedReplies.list(nick, { signal: controller.signal }).then((a) => {
      if (!a.success) return failed();
      if (!controller.signal.aborted) setState({ loading: false, error: '', items: a.value });
    }, failed);
  }, [nick]);
  return { ...state, want };
}
