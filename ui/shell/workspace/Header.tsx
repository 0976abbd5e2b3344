import { useState } from 'react';
import { Link } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import Bell from 'lucide-react/icons/bell';
import Plus from 'lucide-react/icons/plus';
import Search from 'lucide-react/icons/search';
import { Sheet } from '../../kit/Dialog';
import { countLabel } from '../../kit/Badge';
import { cx } from '../../kit/cx';
import { pathSegments } from '../titles';
import { workspaceSlots } from '../plugins/workspace';
import { Breadcrumbs } from './Breadcrumbs';
import { createTarget, isTicketDetail, isTopLevelPage } from './navigation';
import { MobileAccountMenu } from './AccountMenus';
import { useWorkspaceNavigate } from './workspaceNavigate';
import { paletteShortcutHint } from './shortcut';

const shortcutHint = paletteShortcutHint();

const notifications = workspaceSlots.notifications;
const useUnreadCount = notifications?.useUnreadCount ?? (() => 0);

function MobileActions({ nick, pathname }: { nick: string; pathname: string }) {
  const [sheetOpen, setSheetOpen] = useState(false);
  const unread = useUnreadCount();
  const create = createTarget(pathname);
  const openSheet = () => {
    setSheetOpen(true);
    notifications?.load(nick);
  };
  const List = notifications?.List;
  return (
    <div className="flex items-center gap-1 md:hidden">
      {notifications ? (
        <button type="button" aria-label="Notifications" onClick={openSheet} className="relative rounded-md p-2 hover:bg-surface-muted">
          <Bell size={20} aria-hidden="true" />
          {unread > 0 ? (
            <span className="absolute right-0.5 top-0.5 rounded-full bg-red-600 px-1 text-[10px] font-semibold text-white">{countLabel(unread)}</span>
          ) : null}
        </button>
      ) : null}
      {create ? (
        <Link
          to={`/${encodeURIComponent(nick)}${create}`}
          className="inline-flex h-8 items-center gap-1 rounded-md bg-violet-600 px-2 text-sm font-medium text-white hover:bg-violet-700"
        >
          <Plus size={16} aria-hidden="true" />
          Create
        </Link>
      ) : null}
      <MobileAccountMenu nick={nick} onNotifications={openSheet} />
      {List ? (
        <Sheet open={sheetOpen} onOpenChange={setSheetOpen} title="Notifications" description="Your recent ticket activity">
          <div className="max-h-[calc(100vh-80px)] overflow-y-auto">
            <List onClose={() => setSheetOpen(false)} />
          </div>
        </Sheet>
      ) : null}
    </div>
  );
}

/** The content column's header: back, breadcrumbs, search, bell or the narrow layout's actions. */
export function Header({ nick, pathname, onSearch }: { nick: string; pathname: string; onSearch: () => void }) {
  const navigate = useWorkspaceNavigate();
  const segments = pathSegments(pathname);
  const hiddenWhenNarrow = segments[1] === 'dashboard' || isTicketDetail(pathname);
  const Bell = notifications?.Bell;
  return (
    <header className={cx('flex h-14 shrink-0 items-center gap-2 border-b border-line bg-surface px-3 md:px-6', hiddenWhenNarrow ? 'hidden md:flex' : 'flex')}>
      {isTopLevelPage(pathname) ? null : (
        <button type="button" aria-label="Back" onClick={() => navigate(-1)} className="rounded-md p-1.5 hover:bg-surface-muted">
          <ArrowLeft size={18} aria-hidden="true" />
        </button>
      )}
      <div className="min-w-0 flex-1">
        <Breadcrumbs />
      </div>
      <button
        type="button"
        onClick={onSearch}
        className="hidden h-9 w-64 items-center gap-2 rounded-md border border-line-strong bg-canvas px-3 text-sm text-fg-muted hover:bg-surface-muted md:flex"
      >
        <Search size={16} aria-hidden="true" />
        <span className="flex-1 text-left">Search…</span>
        <kbd className="rounded border border-line-strong px-1 font-sans text-xs">{shortcutHint}</kbd>
      </button>
      {segments[1] === 'account' ? null : (
        <button type="button" aria-label="Search" onClick={onSearch} className="rounded-md p-2 hover:bg-surface-muted md:hidden">
          <Search size={20} aria-hidden="true" />
        </button>
      )}
      {Bell ? (
        <div className="hidden md:block">
          <Bell />
        </div>
      ) : null}
      <MobileActions nick={nick} pathname={pathname} />
    </header>
  );
}
