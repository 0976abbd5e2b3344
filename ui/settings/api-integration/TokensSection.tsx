import { useEffect, useId, useState } from 'react';
import AlertTriangle from 'lucide-react/icons/triangle-exclamation-point';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm } from '../../shell/confirm';
import { showToast } from '../../shell/notifications/centre';
import { apiTokens } from './apiTokensService';
import { CopyButton } from './CopyButton';
import { inCatalogueOrder } from './publicApi';
import { ScopePicker } from './ScopePicker';
import {
  dateTimeOrDash,
  observedByRecency,
  observedHint,
  permissionCell,
  preselection,
  scopeState,
  selectionCount,
  unknownScopes,
  type ApiToken,
} from './tokens';
import { answerMessage, isAbort, thrownMessage } from '../../session';

type ListState = { kind: 'loading' } | { kind: 'error' } | { kind: 'ready'; tokens: ApiToken[] };

const toastError = (body: string) => showToast('Error', 'error', undefined, body);

/** "API Tokens": issue a token with its permissions, show its secret once, list, re-scope and revoke. */
export function TokensSection({ nick, orgName }: { nick: string; orgName: string }) {
  const [reloads, setReloads] = useState(0);
  // A reload keeps the rows on screen until the new list arrives.
  const [state, setState] = useState<ListState>({ kind: 'loading' });
  const [secret, setSecret] = useState<string | null>(null);
  const [editing, setEditing] = useState<ApiToken | null>(null);
  const [revoking, setRevoking] = useState<string | null>(null);
  const reload = () => setReloads((n) => n + 1);

  useEffect(() => {
    const controller = new AbortController();
    apiTokens
      .list(nick, { signal: controller.signal })
      .then((a) => {
        if (controller.signal.aborted) return;
        setState(a.success ? { kind: 'ready', tokens: a.value } : { kind: 'error' });
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted || isAbort(e)) return;
        setState({ kind: 'error' });
      });
    return () => controller.abort();
  }, [nick, reloads]);

  const revoke = async (t: ApiToken) => {
    const go = await askConfirm('Revoke this token? Apps using it will immediately lose access.', {
      title: 'Revoke API token',
      confirmText: 'Revoke',
      destructive: true,
    });
    if (!go) return;
    setRevoking(t.id);
    try {
      const a = await apiTokens.revoke(nick, t.id);
      if (a.success) {
        showToast('Revoked', 'success', undefined, 'The API token has been revoked.');
        reload();
      } else toastError('Could not revoke token.');
    } catch {
      toastError('Could not revoke token.');
    } finally {
      setRevoking(null);
    }
  };

  const tokens = state.kind === 'ready' ? state.tokens : [];
  return (
    <section aria-labelledby="api-tokens" className="space-y-4 rounded-lg border border-slate-200 bg-white p-4 dark:border-slate-700 dark:bg-slate-900">
      <div>
        <h2 id="api-tokens" className="text-lg font-semibold">
          API Tokens
        </h2>
        <p className="mt-1 text-sm text-slate-600 dark:text-slate-300">Each token is scoped to {orgName}. The secret is shown only once when created.</p>
      </div>

      <GenerateForm
        nick={nick}
        onGenerated={(s) => {
          reload();
          setSecret(s);
        }}
      />

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading API tokens" rows={2} />
      ) : state.kind === 'error' ? (
        <ListError message="Failed to load API tokens." />
      ) : tokens.length === 0 ? (
        <p className="rounded-lg border border-dashed border-slate-300 p-6 text-center text-sm text-slate-600 dark:border-slate-700 dark:text-slate-300">
          No API tokens yet. Generate one above to get started.
        </p>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="API tokens">
            {tokens.map((t) => (
              <li key={t.id} className="space-y-2 rounded-lg border border-slate-200 p-3 text-sm dark:border-slate-700">
                <div className="flex items-center justify-between gap-2">
                  <p className="truncate font-medium">{t.name}</p>
                  <StatusBadge token={t} />
                </div>
                <code className="block font-mono text-xs">{t.masked}</code>
                <PermissionBadges token={t} />
                <dl className="grid grid-cols-[auto_1fr] gap-x-3 text-slate-600 dark:text-slate-300">
                  <dt>Created</dt>
                  <dd>{dateTimeOrDash(t.created_at)}</dd>
                  <dt>Last used</dt>
                  <dd>{dateTimeOrDash(t.last_used_at)}</dd>
                </dl>
                <TokenActions token={t} revoking={revoking === t.id} onEdit={() => setEditing(t)} onRevoke={() => void revoke(t)} />
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table aria-label="API tokens">
              <thead>
                <tr>
                  <Th>Name</Th>
                  <Th>Token</Th>
                  <Th>Permissions</Th>
                  <Th>Created</Th>
                  <Th>Last used</Th>
                  <Th>Status</Th>
                  <Th>
                    <span className="sr-only">Actions</span>
                  </Th>
                </tr>
              </thead>
              <tbody>
                {tokens.map((t) => (
                  <tr key={t.id}>
                    <Td className="font-medium">{t.name}</Td>
                    <Td>
                      <code className="whitespace-nowrap font-mono text-xs">{t.masked}</code>
                    </Td>
                    <Td className="min-w-40">
                      <PermissionBadges token={t} />
                    </Td>
                    <Td>{dateTimeOrDash(t.created_at)}</Td>
                    <Td>{dateTimeOrDash(t.last_used_at)}</Td>
                    <Td>
                      <StatusBadge token={t} />
                    </Td>
                    <Td className="text-right">
                      <TokenActions token={t} revoking={revoking === t.id} onEdit={() => setEditing(t)} onRevoke={() => void revoke(t)} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
          {tokens.some((t) => scopeState(t).kind === 'unassigned') ? (
            <p className="text-sm text-slate-600 dark:text-slate-300">
              <strong>Unassigned</strong> means no permissions have been chosen for that token yet — it was created before permissions could be set. Those
              tokens keep working exactly as they do today; permissions are recorded but not yet enforced.
            </p>
          ) : null}
        </>
      )}

      <RevealDialog secret={secret} onClose={() => setSecret(null)} />
      {editing ? (
        <PermissionsDialog
          nick={nick}
          token={editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            showToast('Permissions updated', 'success', undefined, 'The token keeps working — its secret has not changed.');
            reload();
          }}
        />
      ) : null}
    </section>
  );
}

function StatusBadge({ token }: { token: ApiToken }) {
  return token.revoked ? <Badge tone="danger">Revoked</Badge> : <Badge tone="success">Active</Badge>;
}

/** "Assign permissions" or "Edit permissions", and "Revoke"; nothing for a revoked token. */
function TokenActions({ token, revoking, onEdit, onRevoke }: { token: ApiToken; revoking: boolean; onEdit: () => void; onRevoke: () => void }) {
  if (token.revoked) return null;
  const unassigned = scopeState(token).kind === 'unassigned';
  return (
    <span className="inline-flex flex-wrap justify-end gap-1">
      <Button size="sm" variant="ghost" aria-label={`${unassigned ? 'Assign' : 'Edit'} permissions of ${token.name}`} onClick={onEdit}>
        {unassigned ? 'Assign permissions' : 'Edit permissions'}
      </Button>
      <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Revoke ${token.name}`} disabled={revoking} onClick={onRevoke}>
        {revoking ? 'Revoking…' : 'Revoke'}
      </Button>
    </span>
  );
}

function GenerateForm({ nick, onGenerated }: { nick: string; onGenerated: (secret: string) => void }) {
  const id = useId();
  const [name, setName] = useState('');
  const [selected, setSelected] = useState<string[]>([]);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const blank = name.trim() === '';

  const generate = async () => {
    if (busy || blank) return;
    if (selected.length === 0) {
      setError('Select at least one permission for this token.');
      return;
    }
    setError('');
    setBusy(true);
    try {
      const a = await apiTokens.generate(nick, name.trim(), selected);
      const token = (a.body.data as { token?: unknown } | undefined)?.token;
      if (a.success && typeof token === 'string') {
        setName('');
        setSelected([]);
        onGenerated(token);
      } else toastError(answerMessage(a, 'Could not generate token.'));
    } catch (e) {
      toastError(thrownMessage(e, 'Could not generate token.'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="space-y-3 rounded-md border border-slate-200 p-3 dark:border-slate-700"
      onSubmit={(e) => {
        e.preventDefault();
        void generate();
      }}
    >
      <div>
        <label htmlFor={`${id}-name`} className="text-sm font-medium">
          Token name
        </label>
        <Input
          id={`${id}-name`}
          className="mt-1"
          placeholder="e.g. Production backend"
          maxLength={100}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
      </div>
      <div role="group" aria-labelledby={`${id}-perms`} aria-describedby={`${id}-perms-d`}>
        <p id={`${id}-perms`} className="text-sm font-medium">
          Permissions
        </p>
        <p id={`${id}-perms-d`} className="mb-2 text-sm text-slate-600 dark:text-slate-300">
          Only the permissions you tick are granted to this token. Read and write are separate: ticking a read permission does not allow writing.
        </p>
        <ScopePicker
          selected={selected}
          onChange={(next) => {
            setSelected(next);
            if (next.length > 0) setError('');
          }}
          disabled={busy}
        />
      </div>
      {error ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      ) : null}
      <div className="flex flex-wrap items-center gap-3">
        <Button type="submit" variant="primary" disabled={busy || blank}>
          {busy ? 'Generating…' : 'Generate token'}
        </Button>
        <span className="text-sm text-slate-600 dark:text-slate-300" aria-live="polite">
          {selectionCount(selected.length)}
        </span>
      </div>
    </form>
  );
}

function PermissionBadges({ token }: { token: ApiToken }) {
  const cell = permissionCell(token);
  if (cell.kind === 'unassigned')
    return (
      <Badge
        className="border border-slate-300 bg-transparent dark:border-slate-600 dark:bg-transparent"
        title="No permissions have been chosen for this token yet."
      >
        Unassigned
      </Badge>
    );
  if (cell.kind === 'none') return <span className="text-sm text-slate-600 dark:text-slate-300">None granted</span>;
  return (
    <span className="flex flex-wrap gap-1">
      {cell.badges.map((b) => (
        <Badge key={b.id} tone={b.hint ? 'warning' : 'accent'} className="whitespace-nowrap" title={b.hint}>
          {b.label}
        </Badge>
      ))}
      {cell.more ? (
        <Badge className="whitespace-nowrap" title={cell.more.hint}>
          {cell.more.label}
        </Badge>
      ) : null}
    </span>
  );
}

function RevealDialog({ secret, onClose }: { secret: string | null; onClose: () => void }) {
  return (
    <Dialog
      open={secret !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={
        <span className="flex items-center gap-2">
          <AlertTriangle aria-hidden size={18} className="text-amber-500" />
          Copy your API token now
        </span>
      }
      description="This is the only time the full token will be shown. Store it securely — if you lose it, you'll need to generate a new one."
      className="max-w-lg"
    >
      {secret !== null ? (
        <div className="mt-4 flex items-center gap-2 rounded-md bg-slate-100 px-3 py-2 dark:bg-slate-800">
          <code className="min-w-0 flex-1 break-all font-mono text-sm" aria-label="API token">
            {secret}
          </code>
          <CopyButton text={secret} label="Copy the API token" />
        </div>
      ) : null}
      <div className="mt-4 flex justify-end">
        <Button variant="primary" onClick={onClose}>
          Done
        </Button>
      </div>
    </Dialog>
  );
}

function PermissionsDialog({ nick, token, onClose, onSaved }: { nick: string; token: ApiToken; onClose: () => void; onSaved: () => void }) {
  const [selected, setSelected] = useState<string[]>(() => preselection(token));
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const unassigned = scopeState(token).kind === 'unassigned';
  const observed = observedByRecency(token.observed_scopes);
  const unknown = unknownScopes(token);

  const save = async () => {
    if (selected.length === 0) {
      setError('Select at least one permission, or revoke the token instead.');
      return;
    }
    setError('');
    setSaving(true);
    try {
      const a = await apiTokens.setScopes(nick, token.id, inCatalogueOrder(selected));
      if (a.success) onSaved();
      else setError(answerMessage(a, 'Could not update permissions.'));
    } catch (e) {
      setError(thrownMessage(e, 'Could not update permissions.'));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open && !saving) onClose();
      }}
      title={`Permissions for ${token.name || 'this token'}`}
      description="The token's secret does not change, so whatever is using it keeps working. Only the permissions you tick will be recorded against it."
      className="max-h-[90vh] max-w-xl overflow-y-auto"
    >
      <div className="mt-4 space-y-3">
        {unassigned ? (
          <p className="text-sm text-slate-700 dark:text-slate-200">
            This token was created before permissions could be set, so none have been chosen for it yet.{' '}
            {observed.length > 0
              ? 'The permissions below are pre-ticked from what it has actually been seen using — check them before saving.'
              : 'Nothing has been recorded about what it uses, so nothing is pre-ticked. If you are not sure what needs it, revoking and issuing a new token is safer than guessing.'}
          </p>
        ) : null}
        {observed.length > 0 ? (
          <div>
            <p className="text-sm font-medium">Seen using</p>
            <span className="mt-1 flex flex-wrap gap-1">
              {observed.map((o) => (
                <Badge key={o.scope} title={observedHint(o)}>
                  {o.scope}
                </Badge>
              ))}
            </span>
          </div>
        ) : null}
        {unknown.length > 0 ? (
          <p
            role="alert"
            className="flex gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-700 dark:bg-amber-950/60 dark:text-amber-100"
          >
            <AlertTriangle aria-hidden size={16} className="mt-0.5 shrink-0" />
            This token also has {unknown.join(', ')}, which this version of the dashboard does not recognise. Saving replaces its whole permission set, so that
            would be removed.
          </p>
        ) : null}
        <ScopePicker selected={selected} onChange={setSelected} disabled={saving} />
        {error ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={saving} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save permissions'}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
