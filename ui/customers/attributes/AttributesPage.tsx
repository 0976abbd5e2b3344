import { useEffect, useId, useState } from 'react';
import { useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { formatDateTime } from '../format';
import { askConfirm, showToast } from '../custom-fields/ui';
import { ALL_KINDS, formOfRow, KIND_CAPTIONS, kindNumber, matchesSearch, newAttributeForm, PAGE_SIZE, readAttributePage, type AttributeForm, type AttributeRow } from './attribute';
import { attributes } from './attributesService';
import { answerMessage, isAbort, thrownMessage } from '../../session';

const selectClass =
  'h-10 rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

type Filter = number | 'all';

interface ListState {
  key: string;
  items: AttributeRow[];
  total: number;
  pages: number;
  error: string;
}

/** "/{nick}/settings/attribute": the workspace's attributes by kind. */
export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const [filter, setFilter] = useState<Filter>('all');
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const [reloads, setReloads] = useState(0);
  const [list, setList] = useState<ListState>({ key: '', items: [], total: 0, pages: 1, error: '' });
  const [dialog, setDialog] = useState<{ editing: AttributeRow | null; form: AttributeForm } | null>(null);
  const key = `${nick}\u0000${String(filter)}\u0000${page}\u0000${reloads}`;
  const loading = list.key !== key;

  useEffect(() => {
    const controller = new AbortController();
    const k = `${nick}\u0000${String(filter)}\u0000${page}\u0000${reloads}`;
    attributes
      .list(nick, filter === 'all' ? ALL_KINDS : [filter], page, PAGE_SIZE, { signal: controller.signal })
      .then((a) => {
        if (controller.signal.aborted) return;
        if (a.status === 404) return setList({ key: k, items: [], total: 0, pages: 1, error: '' });
        if (!a.success) return setList({ key: k, items: [], total: 0, pages: 1, error: answerMessage(a, 'Failed to fetch attributes') });
        setList({ key: k, ...readAttributePage(a.body), error: '' });
      })
      .catch((e: unknown) => {
        if (controller.signal.aborted || isAbort(e)) return;
        setList({ key: k, items: [], total: 0, pages: 1, error: thrownMessage(e, 'Failed to fetch attributes') });
      });
    return () => controller.abort();
  }, [nick, filter, page, reloads]);

  const rows = loading ? [] : list.items.filter((a) => matchesSearch(a, search));
  const reload = () => setReloads((n) => n + 1);

  const remove = async (a: AttributeRow) => {
    const go = await askConfirm('Are you sure you want to delete this attribute?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const answer = await attributes.delete(nick, a.id, kindNumber(a.attribute_type));
      if (answer.success && answer.body.success !== false) reload();
      else showToast(answerMessage(answer, 'Delete failed'), 'error');
    } catch (e) {
      showToast(thrownMessage(e, 'Delete failed'), 'error');
    }
  };

  const saved = () => {
    setDialog(null);
    setPage(1);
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
            if (e.key === 'Enter') setPage(1);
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

      {list.error && !loading ? (
        <p role="alert" className="rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/50 dark:text-red-300">
          {list.error}
        </p>
      ) : null}

      {loading ? (
        <p className="p-6 text-center text-sm text-fg-muted" role="status">
          Loading attributes…
        </p>
      ) : rows.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line-strong p-10 text-center text-sm text-fg-muted">No attributes found.</p>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Attributes">
            {rows.map((a) => (
              <li key={a.id} className="space-y-2 rounded-lg border border-line p-3">
                <div className="flex items-center justify-between gap-2">
                  <p className="truncate font-medium">{a.name}</p>
                  <StatusBadge status={a.entry_status} />
                </div>
                <p className="text-sm text-fg-muted">
                  {a.attribute_type} · {a.entry_type}
                </p>
                <RowActions row={a} onEdit={() => setDialog({ editing: a, form: formOfRow(a) })} onDelete={() => void remove(a)} />
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Name</Th>
                  <Th>Type</Th>
                  <Th>Entry Type</Th>
                  <Th>Status</Th>
                  <Th>Created By</Th>
                  <Th>Created</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {rows.map((a) => (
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
                      <RowActions row={a} onEdit={() => setDialog({ editing: a, form: formOfRow(a) })} onDelete={() => void remove(a)} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        </>
      )}

      <nav aria-label="Pages" className="flex items-center justify-end gap-2 text-sm">
        <Button size="sm" disabled={loading || page <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
          Previous
        </Button>
        <span>
          Page {page} / {list.pages}
        </span>
        <Button size="sm" disabled={loading || page >= list.pages} onClick={() => setPage((p) => Math.min(list.pages, p + 1))}>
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

function RowActions({ row, onEdit, onDelete }: { row: AttributeRow; onEdit: () => void; onDelete: () => void }) {
  return (
    <span className="inline-flex gap-1">
      <Button size="sm" variant="ghost" aria-label={`Edit ${row.name}`} onClick={onEdit}>
        <Pencil aria-hidden="true" size={14} />
        Edit
      </Button>
      <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${row.name}`} onClick={onDelete}>
        <Trash2 aria-hidden="true" size={14} />
        Delete
      </Button>
    </span>
  );
}

function AttributeDialog({ nick, editing, initial, onClose, onSaved }: { nick: string; editing: AttributeRow | null; initial: AttributeForm; onClose: () => void; onSaved: () => void }) {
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
    <Dialog open onOpenChange={(open) => !open && onClose()} title={editing ? 'Edit Attribute' : 'Create Attribute'} description="Fill in attribute details and click save when done.">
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
            <select id={`${uid}-type`} className={`${selectClass} w-full`} value={String(form.attribute_type)} onChange={(e) => set({ attribute_type: Number(e.target.value) })}>
              {KIND_CAPTIONS.map((c, i) => (
                <option key={c} value={i}>
                  {c}
                </option>
              ))}
            </select>
          </div>
          <div className="space-y-1">
            {labelled('entry', 'Entry Type')}
            <select id={`${uid}-entry`} className={`${selectClass} w-full`} value={String(form.entry_type)} onChange={(e) => set({ entry_type: Number(e.target.value) })}>
              <option value="0">Default</option>
              <option value="1">Custom</option>
            </select>
          </div>
          <div className="space-y-1">
            {labelled('status', 'Status')}
            <select id={`${uid}-status`} className={`${selectClass} w-full`} value={String(form.entry_status)} onChange={(e) => set({ entry_status: Number(e.target.value) })}>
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
