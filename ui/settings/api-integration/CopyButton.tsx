import { useEffect, useRef, useState } from 'react';
import Check from 'lucide-react/icons/check';
import Copy from 'lucide-react/icons/copy';
import { Button } from '../../kit/Button';
import { showToast } from '../../shell/notifications/centre';

const TICK_MS = 1500;

/** Copies `text` to the clipboard; the icon turns into a tick for a moment. */
export function CopyButton({ text, label }: { text: string; label: string }) {
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      showToast('Copied', 'success', undefined, 'Copied to clipboard.');
      setDone(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setDone(false), TICK_MS);
    } catch {
      showToast('Error', 'error', undefined, 'Copy failed.');
    }
  };
  return (
    <Button size="icon" variant="ghost" aria-label={label} title={label} onClick={() => void copy()}>
      {done ? <Check aria-hidden size={16} className="text-emerald-600" /> : <Copy aria-hidden size={16} />}
    </Button>
  );
}
