import Bell from 'lucide-react/icons/bell';
import LogOut from 'lucide-react/icons/log-out';
import Moon from 'lucide-react/icons/moon';
import UserIcon from 'lucide-react/icons/user';
import { signOut } from '../../session/signout';
import { MenuBlock, MenuItem, MenuSeparator } from '../../kit/Menu';
import { Switch } from '../../kit/Switch';
import { countLabel } from '../../kit/Badge';
import { useIsDark, useTheme } from '../theme';
import { workspaceSlots } from '../plugins/workspace';
import { Avatar } from './Avatar';
import { useWorkspaceNavigate } from './workspaceNavigate';

const CheckInRow = workspaceSlots.availability?.CheckInRow ?? (() => null);
const useUnreadCount = workspaceSlots.notifications?.useUnreadCount ?? (() => 0);

function DarkModeRow() {
  const dark = useIsDark();
  const setMode = useTheme((s) => s.setMode);
  return (
    <MenuBlock className="flex items-center justify-between gap-3">
      <span className="flex items-center gap-2">
        <Moon size={16} aria-hidden="true" />
        Dark mode
      </span>
      <Switch label="Dark mode" checked={dark} onCheckedChange={(on) => setMode(on ? 'dark' : 'light')} />
    </MenuBlock>
  );
}

function NotificationsItem({ onSelect }: { onSelect: () => void }) {
  const unread = useUnreadCount();
  return (
    <MenuItem onSelect={onSelect}>
      <Bell size={16} aria-hidden="true" />
      <span className="flex-1">Notifications</span>
      {unread > 0 ? <span className="rounded-full bg-violet-600 px-1.5 text-xs text-white">{countLabel(unread, 99)}</span> : null}
    </MenuItem>
  );
}

export interface AccountMenuItemsProps {
  nick: string;
  name: string;
  email: string;
  avatar?: string | null;
  avatarSize: number;
  /** The narrow menu's way to the notifications; the wide layout has the bell. */
  onNotifications?: () => void;
}

/** What the account menus hold: who is signed in, check-in, the account page, dark mode, log out. */
export function AccountMenuItems({ nick, name, email, avatar, avatarSize, onNotifications }: AccountMenuItemsProps) {
  const navigate = useWorkspaceNavigate();
  return (
    <>
      <MenuBlock className="flex items-center gap-3">
        <Avatar name={name} url={avatar} size={avatarSize} />
        <span className="min-w-0">
          <span className="block truncate font-semibold">{name}</span>
          {email ? <span className="block truncate text-xs text-fg-muted">{email}</span> : null}
        </span>
      </MenuBlock>
      <CheckInRow />
      <MenuSeparator />
      <MenuItem onSelect={() => void navigate(`/${encodeURIComponent(nick)}/profile`)}>
        <UserIcon size={16} aria-hidden="true" />
        Account
      </MenuItem>
      {onNotifications && workspaceSlots.notifications ? <NotificationsItem onSelect={onNotifications} /> : null}
      <DarkModeRow />
      <MenuSeparator />
      <MenuItem danger onSelect={() => void signOut()}>
        <LogOut size={16} aria-hidden="true" />
        Log out
      </MenuItem>
    </>
  );
}
