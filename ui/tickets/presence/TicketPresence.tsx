import { useEffect, useState, useSyncExternalStore } from 'react';
import { PresenceModel, presenceText, registerPresence } from './presence';

/** Who else has this ticket open, told to the others in turn while it is shown. */
export function TicketPresence({ ticketId }: { ticketId: string }) {
  const [model] = useState(() => new PresenceModel(ticketId));
  useEffect(() => {
    model.start();
    const unregister = registerPresence(model);
    return () => {
      unregister();
      model.stop();
    };
  }, [model]);
  const others = useSyncExternalStore(model.subscribe, model.get, model.get);
  return (
    <div role="status" aria-live="polite" className="flex flex-wrap gap-x-3 text-xs text-slate-600 dark:text-slate-300">
      {others.map((p) => (
        <span key={p.userId} className="inline-flex items-center gap-1">
          <span aria-hidden className={p.state === 'replying' ? 'h-2 w-2 rounded-full bg-amber-500' : 'h-2 w-2 rounded-full bg-emerald-500'} />
          {presenceText(p)}
        </span>
      ))}
    </div>
  );
}
