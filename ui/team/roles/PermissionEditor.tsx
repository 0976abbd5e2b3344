import { useState } from 'react';
import ChevronDown from 'lucide-react/icons/chevron-down';
import ChevronRight from 'lucide-react/icons/chevron-right';
import { Switch } from '../../kit/Switch';
import { groupAllSelected, groupSelected, permissionCaption, setGroup, setOne, type PermissionGroup } from './role';

export interface PermissionEditorProps {
  /** Null until the catalogue has arrived. */
  groups: PermissionGroup[] | null;
  /** The catalogue's first resource, whose group starts open. */
  firstResource?: string;
  selection: ReadonlySet<string>;
  onChange: (selection: Set<string>) => void;
}

/** The permission switches, grouped by resource; the catalogue's first group starts open. */
export function PermissionEditor({ groups, firstResource, selection, onChange }: PermissionEditorProps) {
  if (groups === null) return <p className="text-sm text-fg-muted">Loading permissions...</p>;
  return <Groups groups={groups} firstResource={firstResource} selection={selection} onChange={onChange} />;
}

function Groups({
  groups,
  firstResource,
  selection,
  onChange,
}: {
  groups: PermissionGroup[];
  firstResource?: string;
  selection: ReadonlySet<string>;
  onChange: (s: Set<string>) => void;
}) {
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set(firstResource ? [firstResource] : []));
  const toggle = (resource: string) =>
    setOpen((prev) => {
      const next = new Set(prev);
      if (next.has(resource)) next.delete(resource);
      else next.add(resource);
      return next;
    });
  return (
    <ul className="divide-y divide-line rounded-lg border border-line">
      {groups.map((g) => {
        const isOpen = g.openable && open.has(g.resource);
        const panelId = `permission-group-${g.resource}`;
        return (
          <li key={g.resource} className="p-3">
            <div className="flex items-center gap-3">
              {g.openable ? (
                <button
                  type="button"
                  className="flex flex-1 items-center gap-2 text-left text-sm font-medium"
                  aria-expanded={isOpen}
                  aria-controls={panelId}
                  onClick={() => toggle(g.resource)}
                >
                  {isOpen ? <ChevronDown aria-hidden="true" size={16} /> : <ChevronRight aria-hidden="true" size={16} />}
                  <span>{g.caption}</span>
                  <span className="text-xs font-normal text-fg-muted">
                    {groupSelected(g, selection)}/{g.permissions.length}
                  </span>
                </button>
              ) : (
                <span className="flex-1 text-sm font-medium">{g.caption}</span>
              )}
              <span className="flex items-center gap-2 text-xs text-fg-muted">
                <span aria-hidden="true">Select all</span>
                <Switch
                  label={`Select all ${g.caption}`}
                  checked={groupAllSelected(g, selection)}
                  onCheckedChange={(on) => onChange(setGroup(selection, g, on))}
                />
              </span>
            </div>
            {isOpen ? (
              <ul id={panelId} className="mt-3 space-y-2 pl-6">
                {g.permissions.map((p) => {
                  const caption = permissionCaption(p);
                  return (
                    <li key={p.id} className="flex items-center justify-between gap-3 text-sm">
                      <span aria-hidden="true">{caption}</span>
                      <Switch label={caption} checked={selection.has(p.id)} onCheckedChange={(on) => onChange(setOne(selection, p.id, on))} />
                    </li>
                  );
                })}
              </ul>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
