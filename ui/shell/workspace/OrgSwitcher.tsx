import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import Building2 from 'lucide-react/icons/building-complex';
import Check from 'lucide-react/icons/check';
import Plus from 'lucide-react/icons/plus';
import { getOrganization, organizationSnapshot, subscribeOrganizations } from '../../session/store';
import type { OrganizationRecord } from '../../session/wire';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../../kit/Menu';
import { readOrganizationDirectory, switchOrganization } from '../organizations';
import { useWorkspaceNavigate } from './workspaceNavigate';

function Logo({ record, size }: { record: OrganizationRecord | null; size: number }) {
  const [broken, setBroken] = useState(false);
  if (record?.logo_url && !broken) {
    return <img src={record.logo_url} alt="" width={size} height={size} className="rounded object-cover" onError={() => setBroken(true)} />;
  }
  return <Building2 size={size * 0.7} aria-hidden="true" />;
}

/** The user's organizations; empty while loading or when the directory cannot be read. */
function useDirectory(nick: string): OrganizationRecord[] {
  const [list, setList] = useState<OrganizationRecord[]>([]);
  useEffect(() => {
    const controller = new AbortController();
    readOrganizationDirectory(controller.signal)
      .then((found) => {
        if (!controller.signal.aborted) setList(found);
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.warn('Organization directory unavailable:', error);
      });
    return () => controller.abort();
  }, [nick]);
  return list;
}

export function OrgSwitcher({ nick }: { nick: string }) {
  // A saved record (a new logo, say) shows at once.
  const stored = useSyncExternalStore(subscribeOrganizations, () => organizationSnapshot(nick));
  const current = useMemo(() => (stored === null ? null : getOrganization(nick)), [stored, nick]);
  // The current workspace's entry shows its stored record, so a change made here shows without a new read.
  const listed = useDirectory(nick);
  const organizations = useMemo(() => listed.map((o) => (o.nick_name === nick && current ? { ...o, logo_url: current.logo_url } : o)), [listed, nick, current]);
  const navigate = useWorkspaceNavigate();
  return (
    <Menu
      side="right"
      label="Organizations"
      trigger={
        <button
          type="button"
          aria-label={`Organization: ${current?.name ?? nick}`}
          className="flex h-10 w-10 items-center justify-center rounded-lg bg-accent-soft text-accent-fg hover:opacity-90"
        >
          <Logo key={current?.logo_url ?? ''} record={current} size={32} />
        </button>
      }
    >
      <MenuLabel>Organizations</MenuLabel>
      {organizations.map((org) => (
        <MenuItem key={org.id || org.nick_name} onSelect={() => void switchOrganization(org)}>
          <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded bg-surface-muted">
            <Logo key={org.logo_url ?? ''} record={org} size={28} />
          </span>
          <span className="min-w-0 flex-1">
            <span className="block truncate font-medium">{org.name}</span>
            <span className="block truncate text-xs text-fg-muted">{org.nick_name}</span>
          </span>
          {org.nick_name === nick ? <Check size={16} className="text-accent-fg" aria-label="Current organization" /> : null}
        </MenuItem>
      ))}
      <MenuSeparator />
      <MenuItem onSelect={() => void navigate('/organization/create')}>
        <Plus size={16} aria-hidden="true" />
        Add Organization
      </MenuItem>
    </Menu>
  );
}
