import { useEffect } from 'react';
import { useStore } from 'zustand';
import { accessTokenClaims } from '../../session/claims';
import { reloadUser, userStore } from '../../session/store';
import { Menu } from '../../kit/Menu';
import { lazyModule } from '../../kit/lazyModule';
import { workspaceSlots } from '../plugins/workspace';
import { Avatar } from './Avatar';
import { claimName, displayName } from './identity';

// The menus' items show only once a menu is opened; their code (and the check-in row's) comes then.
const items = lazyModule(async () => {
  const [module] = await Promise.all([import('./AccountMenuItems'), workspaceSlots.availability?.preload?.()]);
  return module;
}, 'the account menu');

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
  const { name, email, avatar } = useAccountIdentity(pathname);
  // Renders again when the items are in; the menu asks for them.
  const loaded = items.use(false);
  return (
    <Menu
      side="right"
      align="end"
      label="Account"
      content={items}
      trigger={
        <button type="button" aria-label="Account menu" className="rounded-full focus-visible:outline-2 focus-visible:outline-focus">
          <Avatar name={name} url={avatar} />
        </button>
      }
    >
      {loaded ? <loaded.AccountMenuItems nick={nick} name={name} email={email} avatar={avatar} avatarSize={40} /> : null}
    </Menu>
  );
}

/** The narrow header's account menu: the token's name and e-mail, and a way to the notifications. */
export function MobileAccountMenu({ nick, onNotifications }: { nick: string; onNotifications: () => void }) {
  const claims = accessTokenClaims();
  const name = claimName(claims);
  const loaded = items.use(false);
  return (
    <Menu
      align="end"
      label="Account"
      content={items}
      trigger={
        <button type="button" aria-label="Account menu" className="rounded-full">
          <Avatar name={name} size={32} />
        </button>
      }
    >
      {loaded ? <loaded.AccountMenuItems nick={nick} name={name} email={claims?.email ?? ''} avatarSize={36} onNotifications={onNotifications} /> : null}
    </Menu>
  );
}
