import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import Bell from 'lucide-react/icons/bell';
import LogOut from 'lucide-react/icons/log-out';
import Moon from 'lucide-react/icons/moon';
import UserIcon from 'lucide-react/icons/user';
import { accessTokenClaims } from '../../session/claims';
import { reloadUser, userStore } from '../../session/store';
import { signOut } from '../../session/signout';
import { Menu, MenuBlock, MenuItem, MenuSeparator } from '../../kit/Menu';
import { Switch } from '../../kit/Switch';
import { countLabel } from '../../kit/Badge';
import { cx } from '../../kit/cx';
import { useIsDark, useTheme } from '../theme';
import { workspaceSlots } from '../plugins/workspace';
import { claimName, displayName, initialOf } from './identity';
import { useWorkspaceNavigate } from './workspaceNavigate';

const CheckInRow = workspaceSlots.availability?.CheckInRow ?? (() => null);
const useDot = workspaceSlots.availability?.useDot ?? (() => null);

function AvailabilityDot() {
  const dot = useDot();
  if (!dot) return null;
  return (
    <span
      title={dot === 'available' ? 'Checked in' : 'Away'}
      className={cx(
        'absolute -bottom-0.5 -right-0.5 h-3 w-3 rounded-full border-2 border-white dark:border-slate-900',
        dot === 'available' ? 'bg-emerald-500' : 'bg-slate-400',
      )}
    />
  );
}

function Avatar({ name, url, size = 36 }: { name: string; url?: string | null; size?: number }) {
  const [broken, setBroken] = useState<string | null>(null);
  return (
    <span className="relative inline-flex shrink-0" style={{ width: size, height: size }}>
      {url && broken !== url ? (
        <img src={url} alt="" width={size} height={size} className="h-full w-full rounded-full object-cover" onError={() => setBroken(url)} />
      ) : (
        <span className="flex h-full w-full items-center justify-center rounded-full bg-violet-600 text-sm font-semibold text-white" aria-hidden="true">
          {initialOf(name)}
        </span>
      )}
      <AvailabilityDot />
    </span>
  );
}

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

/** Name, e-mail and avatar of the signed-in user, re-read after every navigation and user change. */
function useAccountIdentity(pathname: string) {
  useEffect(() => {
    reloadUser();
  }, [pathname]);
  const user = useStore(userStore, (s) => s.user);
  const claims = accessTokenClaims();
  return {
    name: displayName(user, claims),
    email: (user ? user.email : claims?.email) || '',
    avatar: user?.avatar_url ?? null,
  };
}

/** The desktop sidebar's account button and menu. */
export function AccountMenu({ nick, pathname }: { nick: string; pathname: string }) {
  const navigate = useWorkspaceNavigate();
  const { name, email, avatar } = useAccountIdentity(pathname);
  return (
    <Menu
      side="right"
      align="end"
      label="Account"
      trigger={
        <button type="button" aria-label="Account menu" className="rounded-full focus-visible:outline-2 focus-visible:outline-focus">
          <Avatar name={name} url={avatar} />
        </button>
      }
    >
      <MenuBlock className="flex items-center gap-3">
        <Avatar name={name} url={avatar} size={40} />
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
      <DarkModeRow />
      <MenuSeparator />
      <MenuItem danger onSelect={() => void signOut()}>
        <LogOut size={16} aria-hidden="true" />
        Log out
      </MenuItem>
    </Menu>
  );
}

const useUnreadCount = workspaceSlots.notifications?.useUnreadCount ?? (() => 0);

/** The narrow header's account menu: the token's name and e-mail, and a way to the notifications. */
export function MobileAccountMenu({ nick, onNotifications }: { nick: string; onNotifications: () => void }) {
  const navigate = useWorkspaceNavigate();
  const claims = accessTokenClaims();
  const name = claimName(claims);
  const unread = useUnreadCount();
  return (
    <Menu
      align="end"
      label="Account"
      trigger={
        <button type="button" aria-label="Account menu" className="rounded-full">
          <Avatar name={name} size={32} />
        </button>
      }
    >
      <MenuBlock className="flex items-center gap-3">
        <Avatar name={name} size={36} />
        <span className="min-w-0">
          <span className="block truncate font-semibold">{name}</span>
          {claims?.email ? <span className="block truncate text-xs text-fg-muted">{claims.email}</span> : null}
        </span>
      </MenuBlock>
      <CheckInRow />
      <MenuSeparator />
      <MenuItem onSelect={() => void navigate(`/${encodeURIComponent(nick)}/profile`)}>
        <UserIcon size={16} aria-hidden="true" />
        Account
      </MenuItem>
      {workspaceSlots.notifications ? (
        <MenuItem onSelect={onNotifications}>
          <Bell size={16} aria-hidden="true" />
          <span className="flex-1">Notifications</span>
          {unread > 0 ? <span className="rounded-full bg-violet-600 px-1.5 text-xs text-white">{countLabel(unread, 99)}</span> : null}
        </MenuItem>
      ) : null}
      <DarkModeRow />
      <MenuSeparator />
      <MenuItem danger onSelect={() => void signOut()}>
        <LogOut size={16} aria-hidden="true" />
        Log out
      </MenuItem>
    </Menu>
  );
}
