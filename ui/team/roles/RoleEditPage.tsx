import { useEffect, useId, useMemo, useState, type FormEvent } from 'react';
import { useNavigate, useParams } from 'react-router';
import ArrowLeft from 'lucide-react/icons/arrow-left';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { messageOf } from '../../session';
import { PermissionEditor } from './PermissionEditor';
import { firstResource, groupCatalogue } from './role';
import { roles } from './rolesService';
import { textareaClass } from './styles';
import { useCatalogue } from './useCatalogue';

type Load = { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'ready' };

export function Component() {
  const params = useParams();
  const nick = params.organization_nickname ?? '';
  const id = params.id ?? '';
  const navigate = useNavigate();
  const catalogue = useCatalogue(nick);
  const groups = useMemo(() => (catalogue ? groupCatalogue(catalogue, 'known') : null), [catalogue]);
  const [loaded, setLoaded] = useState<{ key: string; load: Load }>({ key: '', load: { kind: 'loading' } });
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const nameId = useId();
  const descriptionId = useId();
  const loadKey = `${nick}\u0000${id}`;
  const load: Load = loaded.key === loadKey ? loaded.load : { kind: 'loading' };
  const toList = () => navigate(`/${encodeURIComponent(nick)}/roles`);
  const catalogueReady = catalogue !== null;

  // The role and its permissions load once the catalogue is there, side by side.
  useEffect(() => {
    if (!catalogueReady) return;
    const controller = new AbortController();
    const key = `${nick}\u0000${id}`;
    const opts = { signal: controller.signal };
    Promise.all([roles.get(nick, id, opts), roles.permissionsOf(nick, id, opts).catch(() => null)])
      .then(([roleAnswer, permissionAnswer]) => {
        if (controller.signal.aborted) return;
        const role = roleAnswer.success ? roleAnswer.value : null;
        if (!role) {
          setLoaded({ key, load: { kind: 'error', message: messageOf(roleAnswer.body) ?? 'Failed to load role' } });
          return;
        }
        setName(role.name);
        setDescription(role.description);
        setSelection(new Set(permissionAnswer?.success ? permissionAnswer.value : []));
        setLoaded({ key, load: { kind: 'ready' } });
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted) return;
        setLoaded({ key, load: { kind: 'error', message: e instanceof Error && e.message ? e.message : 'Failed to load role' } });
      });
    return () => controller.abort();
  }, [nick, id, catalogueReady]);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saving || load.kind !== 'ready') return;
    if (name.trim() === '') {
      setError('Role name is required');
      return;
    }
    setSaving(true);
    setError('');
    try {
      const answer = await roles.update(nick, id, { name: name.trim(), description });
      if (!answer.success) {
        setError(messageOf(answer.body) ?? `Failed (${answer.status})`);
        setSaving(false);
        return;
      }
      // The whole set, so that an empty selection clears it.
      await roles.setPermissions(nick, id, [...selection]);
      toList();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setSaving(false);
    }
  }

  return (
    <form className="mx-auto w-full max-w-3xl space-y-5 p-4" onSubmit={save} noValidate>
      <div className="flex items-start gap-3">
        <Button size="icon" variant="ghost" aria-label="Back" onClick={toList}>
          <ArrowLeft aria-hidden="true" size={18} />
        </Button>
        <div>
          <h1 className="text-xl font-semibold">Edit Role</h1>
          <p className="text-sm text-fg-muted">Update role name, description and permissions.</p>
        </div>
      </div>
      {error ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      ) : null}
      {load.kind === 'loading' ? (
        <div role="status" aria-label="Loading role" className="space-y-3">
          {Array.from({ length: 3 }, (_, i) => (
            <div key={i} className="h-10 animate-pulse rounded-md bg-surface-muted" />
          ))}
        </div>
      ) : load.kind === 'error' ? (
        <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-4 text-sm text-red-700 dark:border-red-900 dark:bg-red-950 dark:text-red-300">
          {load.message}
        </p>
      ) : (
        <>
          <section className="space-y-3 rounded-lg border border-line p-4" aria-labelledby={`${nameId}-basic`}>
            <h2 id={`${nameId}-basic`} className="font-medium">
              Basic Information
            </h2>
            <div className="space-y-1">
              <label htmlFor={nameId} className="text-sm font-medium">
                Role Name
              </label>
              <Input id={nameId} required value={name} placeholder="e.g. Support Agent" onChange={(e) => setName(e.target.value)} />
            </div>
            <div className="space-y-1">
              <label htmlFor={descriptionId} className="text-sm font-medium">
                Description
              </label>
              <textarea
                id={descriptionId}
                className={textareaClass}
                value={description}
                placeholder="Describe what this role can do..."
                onChange={(e) => setDescription(e.target.value)}
              />
            </div>
          </section>
          <section className="space-y-2" aria-label="Permissions">
            <h2 className="font-medium">Permissions</h2>
            <p className="text-sm text-fg-muted">Control what this role can access.</p>
            <PermissionEditor groups={groups} firstResource={catalogue ? firstResource(catalogue) : undefined} selection={selection} onChange={setSelection} />
          </section>
          <div className="flex justify-end gap-2">
            <Button variant="secondary" onClick={toList}>
              Cancel
            </Button>
            <Button type="submit" variant="primary" disabled={saving}>
              {saving ? 'Saving…' : 'Save Changes'}
            </Button>
          </div>
        </>
      )}
    </form>
  );
}
