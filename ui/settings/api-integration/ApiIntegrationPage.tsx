import { useParams } from 'react-router';
import { getOrganization } from '../../session';
import { AutomationsSection } from './AutomationsSection';
import { ConnectedAppsSection } from './ConnectedAppsSection';
import { ConnectHealthSection } from './ConnectHealthSection';
import { ReferenceSection } from './ReferenceSection';
import { TokensSection } from './TokensSection';

/** "/{nick}/settings/api-integration": connected apps, event delivery, automations, API tokens and the public API's reference. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const org = getOrganization(nick);
  return (
    <div className="mx-auto w-full max-w-5xl space-y-6 p-4">
      <div>
        <h1 className="text-2xl font-semibold">API Integration</h1>
        <p className="mt-1 text-sm text-slate-600 dark:text-slate-300">
          Generate an API token to let your own application create tickets, attach files, and check ticket status programmatically.
        </p>
      </div>
      <ConnectedAppsSection nick={nick} orgName={org?.name || nick} />
      <ConnectHealthSection nick={nick} />
      <AutomationsSection nick={nick} />
      <TokensSection nick={nick} orgName={org?.name || nick} />
      <ReferenceSection serverUrl={org?.server_url} />
    </div>
  );
}
