import { useSyncExternalStore } from 'react';

/*
 * The one polite live region of the application. Changes that only show visually — a toast, a
 * message arriving, a send that went through or failed, a list that refreshed — are spoken through
 * it, so screen readers hear them once and in order, however many parts of the page change.
 */

let current = { text: '', seq: 0 };
const listeners = new Set<() => void>();

/** Speaks `text` politely. The same text said twice in a row is spoken twice. */
export function announce(text: string): void {
  const trimmed = text.trim();
  if (!trimmed) return;
  current = { text: trimmed, seq: current.seq + 1 };
  listeners.forEach((l) => l());
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Mounted once, by the root layout. */
export function Announcer() {
  const said = useSyncExternalStore(subscribe, () => current);
  return (
    <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="announcer">
      {/* A new key replaces the node, which makes repeated texts count as new. */}
      {said.text ? <span key={said.seq}>{said.text}</span> : null}
    </div>
  );
}
