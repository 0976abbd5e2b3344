import { Link } from 'react-router';
import Building2 from 'lucide-react/icons/building-complex';
import LayoutDashboard from 'lucide-react/icons/layout-dashboard';
import Ticket from 'lucide-react/icons/ticket';
import User from 'lucide-react/icons/user';
import Users from 'lucide-react/icons/users';
import { cx } from '../../kit/cx';
import { pathSegments } from '../titles';
import { bottomBarEntries, isTicketDetail } from './navigation';

const icons = [LayoutDashboard, Ticket, Users, Building2, User];

/** The narrow layout's bottom navigation; hidden on a ticket's own page. */
export function BottomBar({ nick, pathname }: { nick: string; pathname: string }) {
  if (isTicketDetail(pathname)) return null;
  const segments = pathSegments(pathname);
  return (
    <nav aria-label="Bottom navigation" className="flex border-t border-line bg-surface md:hidden">
      {bottomBarEntries.map((entry, i) => {
        const Icon = icons[i];
        const active = entry.active(segments);
        return (
          <Link
            key={entry.label}
            to={`/${encodeURIComponent(nick)}${entry.to}`}
            aria-current={active ? 'page' : undefined}
            className={cx('flex flex-1 flex-col items-center gap-0.5 py-2 text-xs', active ? 'text-accent-fg' : 'text-fg-muted')}
          >
            <Icon size={20} aria-hidden="true" />
            {entry.label}
          </Link>
        );
      })}
    </nav>
  );
}
