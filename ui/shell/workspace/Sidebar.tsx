import { Link } from 'react-router';
import BarChart3 from 'lucide-react/icons/chart-column';
import Building2 from 'lucide-react/icons/building-complex';
import LayoutDashboard from 'lucide-react/icons/layout-dashboard';
import Settings from 'lucide-react/icons/settings';
import Ticket from 'lucide-react/icons/ticket';
import Users from 'lucide-react/icons/users';
import { cx } from '../../kit/cx';
import { pathSegments } from '../titles';
import { sidebarEntries } from './navigation';
import { OrgSwitcher } from './OrgSwitcher';
import { StorageMeter } from './StorageMeter';
import { AccountMenu } from './AccountMenus';

const icons = [LayoutDashboard, Ticket, Users, Building2, BarChart3, Settings];

/** The wide layout's left rail. */
export function Sidebar({ nick, pathname }: { nick: string; pathname: string }) {
  const segments = pathSegments(pathname);
  return (
    <aside className="hidden w-20 shrink-0 flex-col items-center gap-4 border-r border-line bg-surface py-4 md:flex">
      <OrgSwitcher nick={nick} />
      <nav aria-label="Main navigation" className="flex flex-1 flex-col items-center gap-1">
        {sidebarEntries.map((entry, i) => {
          const Icon = icons[i];
          const active = entry.active(segments);
          return (
            <Link
              key={entry.label}
              to={`/${encodeURIComponent(nick)}${entry.to}`}
              aria-current={active ? 'page' : undefined}
              className={cx(
                'flex w-16 flex-col items-center gap-1 rounded-lg py-2 text-[11px] font-medium',
                active ? 'bg-accent-soft text-accent-fg' : 'text-fg-muted hover:bg-surface-muted',
              )}
            >
              <Icon size={20} aria-hidden="true" />
              {entry.label}
            </Link>
          );
        })}
      </nav>
      <StorageMeter nick={nick} />
      <AccountMenu nick={nick} pathname={pathname} />
    </aside>
  );
}
