import { useId, useMemo, useState, type FormEvent } from 'react';
import { useNavigate, useParams } from 'react-router';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { dataOf, messageOf } from '../../session';
import { PermissionEditor } from './PermissionEditor';
import { firstResource, groupCatalogue } from './role';
import { roles } from './rolesService';
import { textareaClass } from './styles';
import { useCatalogue } from './useCatalogue';

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const catalogue = useCatalogue(nick);
  const groups = useMemo(() => (catalogue ? groupCatalogue(catalogue, 'catalogue') : null), [catalogue]);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const nameId = useId();
  const descriptionId = useId();
  const toList = () => navigate(`/${encodeURIComponent(nick)}/roles`);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    if (name.trim() === '') {
      setError('Role name is required');
      return;
    }
    setSaving(true);
    setError('');
    try {
      const answer = await roles.create(nick, { name: name.trim(), description });
      if (!answer.success) {
        setError(messageOf(answer.body) ?? 'Failed to create role');
        setSaving(false);
        return;
      }
      const id = dataOf<{ id?: unknown }>(answer.body)?.id;
      if (id !== undefined && id !== null && String(id) !== '' && selection.size > 0) await roles.setPermissions(nick, String(id), [...selection]);
      toList();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setSaving(false);
    }
  }

  return (
    <form className="mx-auto w-full max-w-3xl space-y-5 p-4" onSubmit={save} noValidate>
      <div className="flex items-center justify-between gap-3">
        <h1 className="text-xl font-semibold">Create New Role</h1>
        <Button size="icon" variant="ghost" aria-label="Close" onClick={toList}>
          <X aria-hidden="true" size={18} />
        </Button>
      </div>
      {error ? (
        <p role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      ) : null}
      <div className="space-y-1">
        <label htmlFor={nameId} className="text-sm font-medium">
          Role Name
        </label>
        <Input id={nameId} value={name} placeholder="Enter role name" onChange={(e) => setName(e.target.value)} />
      </div>
      <div className="space-y-1">
        <label htmlFor={descriptionId} className="text-sm font-medium">
          Description
        </label>
        <textarea
          id={descriptionId}
          className={textareaClass}
          value={description}
          placeholder="Enter description"
          onChange={(e) => setDescription(e.target.value)}
        />
      </div>
      <section className="space-y-2" aria-label="Permissions">
        <h2 className="text-sm font-medium">Permissions</h2>
        <PermissionEditor groups={groups} firstResource={catalogue ? firstResource(catalogue) : undefined} selection={selection} onChange={setSelection} />
      </section>
      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={toList}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" disabled={saving}>
          {saving ? 'Saving...' : 'Save'}
        </Button>
      </div>
    </form>
  );
}
