import { useSyncExternalStore } from 'react';
import { Dialog } from '../../kit/Dialog';
import { actionsVersion, keyLabel, listActions, subscribeActions, type ActionScope, type AppAction } from './registry';

const GROUPS: Array<{ scope: ActionScope; label: string }> = [
  { scope: 'global', label: 'Everywhere' },
  { scope: 'ticket-list', label: 'Ticket list' },
  { scope: 'ticket', label: 'In a ticket' },
  { scope: 'tickets-v2', label: 'Ticket workspace' },
];

/** Every action that has keys, by where it works, with its keys as people read them. */
export function shortcutGroups(list: AppAction[] = listActions()): Array<{ label: string; items: AppAction[] }> {
  return GROUPS.map(({ scope, label }) => ({ label, items: list.filter((a) => a.keys?.length && (a.scope ?? 'global') === scope) })).filter(
    (g) => g.items.length > 0,
  );
}

export function Keys({ keys }: { keys: string[] }) {
  return (
    <span className="flex shrink-0 items-center gap-1">
      {keys.map((k, i) => (
        <span key={k} className="flex items-center gap-1">
          {i > 0 ? <span className="text-xs text-fg-muted">or</span> : null}
          <kbd className="min-w-6 rounded border border-line-strong bg-surface-muted px-1.5 py-0.5 text-center font-sans text-xs text-fg">{keyLabel(k)}</kbd>
        </span>
      ))}
    </span>
  );
}

export function ShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  useSyncExternalStore(subscribeActions, actionsVersion, actionsVersion);
  const groups = shortcutGroups();
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Keyboard shortcuts" description="Keys work when you are not typing in a box." className="max-w-lg">
      <div className="mt-4 max-h-[60vh] space-y-4 overflow-y-auto">
        {groups.map((g) => (
          <section key={g.label} aria-label={g.label}>
            <h3 className="mb-1 text-xs font-semibold uppercase tracking-wide text-fg-muted">{g.label}</h3>
            <ul className="divide-y divide-line">
              {g.items.map((a) => (
                <li key={a.id} className="flex items-center justify-between gap-3 py-1.5 text-sm">
                  <span>{a.title}</span>
                  <Keys keys={a.keys ?? []} />
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
