import { useState } from 'react';
import BellRing from 'lucide-react/icons/bell-ring';
import Camera from 'lucide-react/icons/camera';
import FileText from 'lucide-react/icons/file-text';
import Globe from 'lucide-react/icons/globe';
import HelpCircle from 'lucide-react/icons/circle-question-mark';
import Info from 'lucide-react/icons/info';
import KeyRound from 'lucide-react/icons/key-round';
import Mail from 'lucide-react/icons/mail';
import Monitor from 'lucide-react/icons/monitor';
import Share2 from 'lucide-react/icons/share-2';
import Shield from 'lucide-react/icons/shield';
import Star from 'lucide-react/icons/star';
import Trash2 from 'lucide-react/icons/trash';
import UserPen from 'lucide-react/icons/user-pen';
import { openExternal } from '../../bridge/external';
import { config } from '../../config';
import { accessTokenClaims } from '../../session';
import { UpdateCheckRow } from '../../shell/update/UpdateCheckRow';
import { chosenLanguage, platformInfo, rateAppUrl, shareApp, useAppVersion } from './appInfo';
import { Row, RowGroup, profilePath, useNick } from './ProfileFrame';

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** "/{nick}/profile": the user's account, preferences, help and what this copy is. */
export function ProfileHub() {
  const nick = useNick();
  const claims = accessTokenClaims();
  const name = text(claims?.username) || text(claims?.name) || 'User';
  const email = text(claims?.email);
  const version = useAppVersion();
  const [language] = useState(chosenLanguage);
  const { platform } = platformInfo();
  const workspace = (page: string) => `/${encodeURIComponent(nick)}/${page}`;

  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-6">
      <header className="flex items-center gap-3">
        <span className="flex h-14 w-14 shrink-0 items-center justify-center rounded-full bg-violet-600 text-xl font-semibold text-white" aria-hidden="true">
          {(name[0] ?? '?').toUpperCase()}
        </span>
        <div className="min-w-0">
          <h1 className="truncate text-xl font-semibold">{name}</h1>
          {email ? <p className="truncate text-sm text-fg-muted">{email}</p> : null}
        </div>
      </header>

      <RowGroup title="Profile">
        <Row icon={UserPen} label="Edit Profile" detail="Name, email, phone" to={profilePath(nick, 'edit-profile')} />
        <Row icon={Camera} label="Change Avatar" detail="Update your photo" to={profilePath(nick, 'change-avatar')} />
      </RowGroup>

      <RowGroup title="Security">
        <Row icon={KeyRound} label="Change Password" detail="Update your password" to={profilePath(nick, 'change-password')} />
        <Row icon={Trash2} label="Delete Account" detail="Permanently close your Omberly account" danger to={profilePath(nick, 'delete-account')} />
      </RowGroup>

      <RowGroup title="Preferences">
        <Row icon={BellRing} label="Notification Preferences" detail="Managed in your device settings" to={profilePath(nick, 'notifications')} />
        <Row icon={Globe} label="Language" detail={language.label} to={profilePath(nick, 'language')} />
      </RowGroup>

      <RowGroup title="Support & Legal">
        <Row icon={HelpCircle} label="Help & Support" to={workspace('help-support')} />
        <Row icon={Mail} label="Contact Us" to={workspace('contact-us')} />
        <Row icon={Shield} label="Privacy Policy" onClick={() => void openExternal(config.privacyUrl)} />
        <Row icon={FileText} label="Terms of Service" onClick={() => void openExternal(config.termsUrl)} />
        <Row icon={Star} label="Rate the App" onClick={() => void openExternal(rateAppUrl())} />
        <Row icon={Share2} label="Share App" onClick={() => void shareApp()} />
      </RowGroup>

      <RowGroup title="About">
        <Row icon={Info} label="App Version" detail={version === '' ? '—' : version} />
        <Row icon={Monitor} label="Installed as" detail={platform} />
        {platform === 'Desktop' ? (
          <li>
            <UpdateCheckRow className="px-4 py-3" />
          </li>
        ) : null}
      </RowGroup>
    </div>
  );
}

export const Component = ProfileHub;
