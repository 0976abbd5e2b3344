import { useState } from 'react';
import { Link, useParams } from 'react-router';
import { Collapsible } from 'radix-ui';
import ChevronDown from 'lucide-react/icons/chevron-down';
import ChevronRight from 'lucide-react/icons/chevron-right';
import LogOut from 'lucide-react/icons/log-out';
import { accessTokenClaims } from '../../session/claims';
import { getOrganization } from '../../session/store';
import { signOut } from '../../session/signout';
import { claimName, initialOf, roleOf } from './identity';
import { readOpenGroups, writeOpenGroups, type OpenGroups } from './openGroups';

interface Entry {
  label: string;
  to: string;
}

const list: Entry[] = [
  { label: 'Agents', to: '/agents' },
  { label: 'Roles', to: '/roles' },
  { label: 'Ticket Status', to: '/ticket-status' },
  { label: 'SLA policies', to: '/sla-policies' },
  { label: 'Insights', to: '/insights' },
  { label: 'Knowledge Base', to: '/knowledge-base' },
  { label: 'Storage', to: '/storage' },
  { label: 'Help & Support', to: '/help-support' },
];

const groups: Array<{ key: keyof OpenGroups; label: string; entries: Entry[] }> = [
  {
    key: 'reports',
    label: 'Reports',
    entries: [
      { label: 'Ticket Reports', to: '/reports/ticket' },
      { label: 'Agent Reports', to: '/reports/agents' },
      { label: 'Participants', to: '/reports/participants' },
    ],
  },
  {
    key: 'settings',
    label: 'Settings',
    entries: [
      { label: 'Organization', to: '/settings/organization/profile' },
      { label: 'Ticket', to: '/settings/ticket' },
      { label: 'Contact', to: '/settings/contact' },
      { label: 'Attributes', to: '/settings/attribute' },
      { label: 'API Integration', to: '/settings/api-integration' },
      { label: 'WhatsApp', to: '/settings/whatsapp' },
    ],
  },
];

function EntryLink({ nick, entry }: { nick: string; entry: Entry }) {
  return (
    <li>
      <Link to={`/${encodeURIComponent(nick)}${entry.to}`} className="flex items-center justify-between px-4 py-3 text-sm hover:bg-surface-muted">
        {entry.label}
        <ChevronRight size={16} className="text-fg-muted" aria-hidden="true" />
      </Link>
    </li>
  );
}

/** "/{nick}/account": who is signed in, and every workspace page in one list. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const claims = accessTokenClaims();
  const org = getOrganization(nick);
  const name = claimName(claims);
  const [open, setOpen] = useState<OpenGroups>(readOpenGroups);

  const toggle = (key: keyof OpenGroups, value: boolean) => {
    const next = { ...open, [key]: value };
    setOpen(next);
    writeOpenGroups(next);
  };

  return (
    <div className="mx-auto flex max-w-2xl flex-col gap-4">
      <section className="flex items-center gap-3 rounded-lg border border-line bg-surface p-4">
        <span className="flex h-12 w-12 items-center justify-center rounded-full bg-violet-600 text-lg font-semibold text-white" aria-hidden="true">
          {initialOf(name)}
        </span>
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-lg font-semibold">{name}</h1>
          <p className="truncate text-sm text-fg-muted">
            {roleOf(claims)} · {org?.name || nick}
          </p>
        </div>
        {org?.logo_url ? <img src={org.logo_url} alt="" width={40} height={40} className="rounded object-cover" /> : null}
      </section>

      <nav aria-label="Workspace" className="flex flex-col gap-4">
        <ul className="divide-y divide-line overflow-hidden rounded-lg border border-line bg-surface">
          {list.map((entry) => (
            <EntryLink key={entry.to} nick={nick} entry={entry} />
          ))}
        </ul>
        {groups.map((group) => (
          <Collapsible.Root
            key={group.key}
            open={open[group.key]}
            onOpenChange={(value) => toggle(group.key, value)}
            className="overflow-hidden rounded-lg border border-line bg-surface"
          >
            <Collapsible.Trigger className="flex w-full items-center justify-between px-4 py-3 text-sm font-semibold">
              {group.label}
              <ChevronDown size={16} className={open[group.key] ? 'rotate-180 transition-transform' : 'transition-transform'} aria-hidden="true" />
            </Collapsible.Trigger>
            <Collapsible.Content>
              <ul className="divide-y divide-line border-t border-line">
                {group.entries.map((entry) => (
                  <EntryLink key={entry.to} nick={nick} entry={entry} />
                ))}
              </ul>
            </Collapsible.Content>
          </Collapsible.Root>
        ))}
      </nav>

      <button
        type="button"
        onClick={() => void signOut()}
        className="flex items-center justify-center gap-2 rounded-lg border border-red-200 bg-surface py-3 text-sm font-semibold text-red-600 hover:bg-red-50 dark:border-red-900"
      >
        <LogOut size={16} aria-hidden="true" />
        Log out
      </button>
    </div>
  );
}
