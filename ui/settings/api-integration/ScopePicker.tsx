import { useId } from 'react';
import { scopeGroups } from './publicApi';
import { toggled } from './tokens';

/** The permission catalogue as checkboxes, grouped; ticking appends the id to the selection. */
export function ScopePicker({ selected, onChange, disabled }: { selected: readonly string[]; onChange: (next: string[]) => void; disabled?: boolean }) {
  const id = useId();
  return (
    <div className="space-y-3">
      {scopeGroups().map((g) => (
        <fieldset key={g.group} className="space-y-1">
          <legend className="text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">{g.group}</legend>
          {g.scopes.map((s) => {
            const inputId = `${id}-${s.id}`;
            return (
              <div key={s.id} className="flex items-start gap-2 rounded-md px-1 py-1 hover:bg-slate-50 dark:hover:bg-slate-800/60">
                <input
                  id={inputId}
                  type="checkbox"
                  className="mt-1 h-4 w-4 accent-violet-600"
                  checked={selected.includes(s.id)}
                  disabled={disabled}
                  aria-describedby={`${inputId}-d`}
                  onChange={() => onChange(toggled(selected, s.id))}
                />
                <label htmlFor={inputId} className="min-w-0 flex-1 text-sm">
                  <span className="font-medium">{s.caption}</span>
                  <span id={`${inputId}-d`} className="block text-slate-600 dark:text-slate-300">
                    {s.description} <code className="font-mono text-xs text-slate-500 dark:text-slate-400">{s.id}</code>
                  </span>
                </label>
              </div>
            );
          })}
        </fieldset>
      ))}
    </div>
  );
}
