import { useEffect, useState, type ComponentType, type ReactNode } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import ShieldAlert from 'lucide-react/icons/shield-exclamation-point';
import { getMyPermissions, isAllowed } from '../session/permissions';
import { Button } from '../kit/Button';
import { Spinner } from '../kit/Spinner';
import { pageGates, type GatedPage } from './permissions';

type Decision = 'checking' | 'allowed' | 'denied';

/** Asks the tenant server whether the current user may open the page; any failure counts as no. */
export function usePageAccess(page: GatedPage, enabled = true): Decision {
  const nick = useParams().organization_nickname ?? '';
  const { resource, action } = pageGates[page];
  const [decision, setDecision] = useState<{ key: string; value: Decision }>({ key: '', value: 'checking' });
  const key = `${nick}\u0000${resource}\u0000${action}`;
  useEffect(() => {
    if (!enabled) return;
    const controller = new AbortController();
    getMyPermissions(nick, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        setDecision({ key, value: answer.success && isAllowed(answer.body.data, resource, action) ? 'allowed' : 'denied' });
      })
      .catch(() => {
        if (!controller.signal.aborted) setDecision({ key, value: 'denied' });
      });
    return () => controller.abort();
  }, [nick, resource, action, key, enabled]);
  if (!enabled) return 'allowed';
  return decision.key === key ? decision.value : 'checking';
}

export interface PermissionGateProps {
  /** The page's entry in the gate table. */
  page: GatedPage;
  children: ReactNode;
}

/** Shows its content only to users holding the page's permission (owners always). */
export function PermissionGate({ page, children }: PermissionGateProps) {
  const decision = usePageAccess(page);
  if (decision === 'checking') {
    return (
      <div className="flex justify-center p-12">
        <Spinner label="Checking permissions" />
      </div>
    );
  }
  if (decision === 'denied') return <AccessDenied page={page} />;
  return <>{children}</>;
}

/** A route module's `Component`: the screen behind its page's gate. */
export function gatedScreen(page: GatedPage, Screen: ComponentType): ComponentType {
  return function Component() {
    return (
      <PermissionGate page={page}>
        <Screen />
      </PermissionGate>
    );
  };
}

export function AccessDenied({ page }: { page: GatedPage }) {
  const { resource, action } = pageGates[page];
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  return (
    <div className="mx-auto flex max-w-2xl flex-col gap-6 py-8">
      <div className="flex flex-col items-start gap-3">
        <span className="rounded-full bg-red-100 px-3 py-1 text-xs font-semibold text-red-700 dark:bg-red-900/40 dark:text-red-300">Access Control</span>
        <h1 className="text-2xl font-semibold">Access Denied</h1>
        <p className="text-fg-muted">You don't have permission to view this page. Contact your administrator to request access.</p>
        <div className="flex gap-2">
          <Link
            to={`/${encodeURIComponent(nick)}/dashboard`}
            className="inline-flex h-10 items-center rounded-md bg-violet-600 px-4 text-sm font-medium text-white hover:bg-violet-700"
          >
            Go to Dashboard
          </Link>
          <Button onClick={() => navigate(-1)}>Go Back</Button>
        </div>
      </div>
      <section className="rounded-lg border border-line bg-surface p-5" aria-labelledby="permission-required">
        <div className="flex items-start gap-3">
          <ShieldAlert className="mt-0.5 shrink-0 text-danger-fg" aria-hidden="true" />
          <div>
            <h2 id="permission-required" className="font-semibold">
              Permission Required
            </h2>
            <p className="mt-1 text-sm text-fg-muted">Your account does not have the necessary role or permission to access this section.</p>
            <code className="mt-2 inline-block rounded bg-surface-muted px-2 py-0.5 text-xs">
              {resource}:{action}
            </code>
          </div>
        </div>
        <div className="mt-4 grid gap-3 sm:grid-cols-3">
          <div className="rounded-md bg-slate-50 p-3 dark:bg-slate-800/60">
            <p className="text-xs font-semibold uppercase text-fg-muted">What to do?</p>
            <p className="mt-1 text-sm font-medium">Contact your administrator</p>
            <p className="mt-1 text-xs text-fg-muted">Ask them to grant you the {resource} permission for your role.</p>
          </div>
          <div className="rounded-md bg-slate-50 p-3 dark:bg-slate-800/60">
            <p className="text-xs font-semibold uppercase text-fg-muted">Resource</p>
            <p className="mt-1 text-sm font-medium">{resource}</p>
            <p className="mt-1 text-xs text-fg-muted">Section requested</p>
          </div>
          <div className="rounded-md bg-slate-50 p-3 dark:bg-slate-800/60">
            <p className="text-xs font-semibold uppercase text-fg-muted">Action</p>
            <p className="mt-1 text-sm font-medium">{action}</p>
            <p className="mt-1 text-xs text-fg-muted">Permission needed</p>
          </div>
        </div>
      </section>
    </div>
  );
}
