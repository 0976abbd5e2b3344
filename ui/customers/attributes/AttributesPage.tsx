import { useId, useState } from 'react';
import { useParams } from 'react-router';
import Plus from 'lucide-react/icons/plus';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { SearchInput } from '../../kit/SearchInput';
import { RowActions } from '../../kit/RowActions';
import { ResponsiveTable, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { formatDateTime } from '../format';
import { showToast } from '../../shell/notifications/centre';
import {
  ALL_KINDS,
  formOfRow,
  KIND_CAPTIONS,
  kindNumber,
  matchesSearch,
  newAttributeForm,
  PAGE_SIZE,
  readAttributePage,
  type AttributeForm,
  type AttributeRow,
} from './attribute';
import { attributes } from './attributesService';
import { answerMessage, thrownMessage } from '../../session';

const selectClass =
  'h-10 rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

type Filter = number | 'all';

/** "/{nick}/settings/attribute": the workspace's attributes by kind. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const [filter, setFilter] = useState<Filter>('all');
  const [search, setSearch] = useState('');
  const [dialog, setDialog] = useState<{ editing: AttributeRow | null; form: AttributeForm } | null>(null);
  // The page is the screen's own, not the address's; the search only narrows the loaded page.
  const list = useListPage<AttributeRow>({
    scope: `${nick}\u0000${String(filter)}`,
    paging: 'state',
    fetch: ({ page }, signal) => attributes.list(nick, filter === 'all' ? ALL_KINDS : [filter], page, PAGE_SIZE, { signal }),
    read: readAttributePage,
    failed: 'Failed to fetch attributes',
    emptyOn404: true,
    remove: {
      question: 'Are you sure you want to delete this attribute?',
      call: (a) => attributes.delete(nick, a.id, kindNumber(a.attribute_type)),
      failed: 'Delete failed',
      report: (message) => showToast(message, 'error'),
    },
  });
  const { state, page, goToPage, reload, remove } = list;
  const loading = state.kind === 'loading';
  const rows = list.items.filter((a) => matchesSearch(a, search));

  const edit = (a: AttributeRow) => setDialog({ editing: a, form: formOfRow(a) });
  const saved = () => {
    setDialog(null);
    goToPage(1);
    reload();
  };

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      {/* The header's breadcrumb shows the title; the page still needs its heading. */}
      <h1 className="sr-only">Attributes</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          aria-label="Search attributes"
          placeholder="Search attributes..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') goToPage(1);
          }}
        />
        <select
          aria-label="Type"
          className={selectClass}
          value={filter === 'all' ? 'all' : String(filter)}
          onChange={(e) => setFilter(e.target.value === 'all' ? 'all' : Number(e.target.value))}
        >
          <option value="all">All</option>
          {KIND_CAPTIONS.map((c, i) => (
            <option key={c} value={i}>
              {c}
            </option>
          ))}
        </select>
        <span className="text-sm text-fg-muted">Total: {loading ? '…' : list.total}</span>
        <Button variant="primary" className="ml-auto" onClick={() => setDialog({ editing: null, form: newAttributeForm(filter) })}>
          <Plus aria-hidden="true" size={16} />
          Create
        </Button>
      </div>

      {state.kind === 'error' ? (
        <p
          role="alert"
          className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/50 dark:text-red-300"
        >
          {state.message}
        </p>
      ) : null}

      {loading ? (
        <p className="p-6 text-center text-sm text-fg-muted" role="status">
          Loading attributes…
        </p>
      ) : rows.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line-strong p-10 text-center text-sm text-fg-muted">No attributes found.</p>
      ) : (
        <ResponsiveTable
          items={rows}
          label="Attributes"
          card={(a) => (
            <li key={a.id} className="space-y-2 rounded-lg border border-line p-3">
              <div className="flex items-center justify-between gap-2">
                <p className="truncate font-medium">{a.name}</p>
                <StatusBadge status={a.entry_status} />
              </div>
              <p className="text-sm text-fg-muted">
                {a.attribute_type} · {a.entry_type}
              </p>
              <RowActions name={a.name} onEdit={() => edit(a)} onDelete={() => void remove(a)} />
            </li>
          )}
          head={
            <>
              <Th>Name</Th>
              <Th>Type</Th>
              <Th>Entry Type</Th>
              <Th>Status</Th>
              <Th>Created By</Th>
              <Th>Created</Th>
              <Th className="text-right">Actions</Th>
            </>
          }
          row={(a) => (
            <tr key={a.id}>
              <Td className="font-medium">{a.name}</Td>
              <Td>{a.attribute_type}</Td>
              <Td>{a.entry_type}</Td>
              <Td>
                <StatusBadge status={a.entry_status} />
              </Td>
              <Td>{a.created_by || '-'}</Td>
              <Td>{a.created_at ? formatDateTime(a.created_at) : '-'}</Td>
              <Td className="text-right">
                <RowActions name={a.name} onEdit={() => edit(a)} onDelete={() => void remove(a)} />
              </Td>
            </tr>
          )}
        />
      )}

      <nav aria-label="Pages" className="flex items-center justify-end gap-2 text-sm">
        <Button size="sm" disabled={loading || page <= 1} onClick={() => goToPage(page - 1)}>
          Previous
        </Button>
        <span>
          Page {page} / {list.lastPages}
        </span>
        <Button size="sm" disabled={loading || page >= list.pages} onClick={() => goToPage(page + 1)}>
          Next
        </Button>
      </nav>

      {dialog ? <AttributeDialog nick={nick} editing={dialog.editing} initial={dialog.form} onClose={() => setDialog(null)} onSaved={saved} /> : null}
    </div>
  );
}

function StatusBadge({ status }: { status: string }) {
  return <Badge tone={status === 'Active' ? 'success' : 'neutral'}>{status}</Badge>;
}

function AttributeDialog({
  nick,
  editing,
  initial,
  onClose,
  onSaved,
}: {
  nick: string;
  editing: AttributeRow | null;
  initial: AttributeForm;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const uid = useId();
  const set = (patch: Partial<AttributeForm>) => setForm((f) => ({ ...f, ...patch }));

  const save = async () => {
    if (saving) return;
    if (form.name.trim() === '') {
      showToast('Name is required', 'warning');
      return;
    }
    setSaving(true);
    try {
      const body = { ...form, name: form.name.trim(), description: form.description.trim() };
      const a = editing ? await attributes.change(nick, editing.id, form.attribute_type, body) : await attributes.create(nick, body);
      if (!a.success || a.body.success === false) showToast(answerMessage(a, 'Failed to save'), 'error');
      else onSaved();
    } catch (e) {
      showToast(thrownMessage(e, 'Failed to save'), 'error');
    } finally {
      setSaving(false);
    }
  };

  const labelled = (id: string, label: string) => (
    <label htmlFor={`${uid}-${id}`} className="block text-sm font-medium">
      {label}
    </label>
  );

  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={editing ? 'Edit Attribute' : 'Create Attribute'}
      description="Fill in attribute details and click save when done."
    >
      <form
        className="mt-4 space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <div className="space-y-1">
          {labelled('name', 'Name')}
          <Input id={`${uid}-name`} placeholder="Attribute name" value={form.name} onChange={(e) => set({ name: e.target.value })} />
        </div>
        <div className="grid gap-3 sm:grid-cols-3">
          <div className="space-y-1">
            {labelled('type', 'Type')}
            <select
              id={`${uid}-type`}
              className={`${selectClass} w-full`}
              value={String(form.attribute_type)}
              onChange={(e) => set({ attribute_type: Number(e.target.value) })}
            >
              {KIND_CAPTIONS.map((c, i) => (
                <option key={c} value={i}>
                  {c}
                </option>
              ))}
            </select>
          </div>
          <div className="space-y-1">
            {labelled('entry', 'Entry Type')}
            <select
              id={`${uid}-entry`}
              className={`${selectClass} w-full`}
              value={String(form.entry_type)}
              onChange={(e) => set({ entry_type: Number(e.target.value) })}
            >
              <option value="0">Default</option>
              <option value="1">Custom</option>
            </select>
          </div>
          <div className="space-y-1">
            {labelled('status', 'Status')}
            <select
              id={`${uid}-status`}
              className={`${selectClass} w-full`}
              value={String(form.entry_status)}
              onChange={(e) => set({ entry_status: Number(e.target.value) })}
            >
              <option value="0">Active</option>
              <option value="1">Inactive</option>
            </select>
          </div>
        </div>
        <div className="space-y-1">
          {labelled('description', 'Description')}
          <textarea
            id={`${uid}-description`}
            rows={3}
            placeholder="Description"
            className="w-full rounded-md border border-line-strong bg-surface px-3 py-2 text-sm text-fg placeholder:text-slate-400 focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus"
            value={form.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </div>
        <div className="flex justify-end gap-2">
          <Button onClick={onClose}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            Save
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
