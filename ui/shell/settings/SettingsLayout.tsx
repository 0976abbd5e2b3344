import { Outlet, useLocation } from 'react-router';
import { Spinner } from '../../kit/Spinner';
import { usePageAccess } from '../PermissionGate';

/** Every settings page needs organization read, except the WhatsApp channel page. */
export function Component() {
  const { pathname } = useLocation();
  const open = /\/settings\/whatsapp(\/|$)/.test(pathname);
  const decision = usePageAccess('settings', !open);
  if (decision === 'checking') {
    return (
      <div className="flex justify-center p-12">
        <Spinner label="Checking permissions" />
      </div>
    );
  }
  if (decision === 'denied') {
    return (
      <div className="mx-auto max-w-xl py-12 text-center">
        <h1 className="text-2xl font-semibold">Access Denied</h1>
        <p className="mt-2 text-fg-muted">You don't have permission to view Settings. Contact your administrator to request access.</p>
      </div>
    );
  }
  return <Outlet />;
}
