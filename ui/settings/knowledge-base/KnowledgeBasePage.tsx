import { useEffect, useId, useRef, useState } from 'react';
import { useParams, useSearchParams } from 'react-router';
import BookOpen from 'lucide-react/icons/book-open';
import ExternalLink from 'lucide-react/icons/external-link';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { config } from '../../config';
import { openExternal } from '../../bridge/external';
import { Badge } from '../../kit/Badge';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { pageFromParam, Pagination } from '../../kit/Pagination';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm } from '../../shell/confirm';
import { showToast } from '../../shell/notifications/centre';
import { PermissionGate } from '../../shell/PermissionGate';
import {
  emptyState,
  entryBody,
  formOfEntry,
  formProblem,
  listQuery,
  NEEDS_PRODUCT,
  newEntryForm,
  normaliseVisibility,
  productHint,
  productLabel,
  savedToast,
  saveFailureText,
  saveSucceeded,
  type Entry,
  type EntryForm,
  type Filters,
  type Product,
} from './knowledge';
import { knowledgeBase } from './knowledgeService';
import { answerMessage, failureMessage, isAbort, thrownMessage } from '../../session';

const selectClass =
  'h-10 rounded-md border border-slate-300 bg-white px-3 text-sm text-slate-900 focus:border-violet-500 focus:outline-none focus:ring-2 focus:ring-violet-200 dark:border-slate-600 dark:bg-slate-900 dark:text-slate-100';
const textareaClass =
  'w-full rounded-md border border-slate-300 bg-white px-3 py-2 text-sm text-slate-900 placeholder:text-slate-400 focus:border-violet-500 focus:outline-none focus:ring-2 focus:ring-violet-200 dark:border-slate-600 dark:bg-slate-900 dark:text-slate-100';

type ListState = { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'ready'; items: Entry[]; total: number; pages: number };

export function Component() {
  return (
    <PermissionGate page="knowledgeBase">
      <KnowledgeBase />
    </PermissionGate>
  );
}

function filtersOf(params: URLSearchParams): Filters {
  const product = params.get('product') ?? '';
  return { page: pageFromParam(params.get('page')), q: params.get('q') ?? '', visibility: normaliseVisibility(params.get('visibility')) ?? '', product };
}

function KnowledgeBase() {
  const nick = useParams().organization_nickname ?? '';
  const [params, setParams] = useSearchParams();
  const filters = filtersOf(params);
  const [text, setText] = useState(filters.q);
  const [reloads, setReloads] = useState(0);
  const [result, setResult] = useState<{ key: string; state: ListState }>({ key: '', state: { kind: 'loading' } });
  const [products, setProducts] = useState<Product[]>([]);
  const [dialog, setDialog] = useState<{ id: string | null; form: EntryForm } | null>(null);
  const latest = useRef(0);
  const { page, q, visibility, product } = filters;
  const requestKey = [nick, page, q, visibility, product, reloads].join('\u0000');
  const state: ListState = result.key === requestKey ? result.state : { kind: 'loading' };

  // Filters, search and page live in the address.
  const setFilters = (next: Partial<Filters>) => {
    const f = { ...filters, ...next };
    setParams(
      () => {
        const p = new URLSearchParams();
        p.set('page', String(f.page));
        if (f.q.trim() !== '') p.set('q', f.q);
        if (f.visibility) p.set('visibility', f.visibility);
        if (f.product) p.set('product', f.product);
        return p;
      },
      { replace: true },
    );
  };

  useEffect(() => {
    const controller = new AbortController();
    knowledgeBase
      .products(nick, { signal: controller.signal })
      .then((a) => {
        if (!controller.signal.aborted && a.success) setProducts(a.value);
      })
      .catch((e: unknown) => {
        if (!isAbort(e)) console.warn('Knowledge base products unavailable:', e);
      });
    return () => controller.abort();
  }, [nick]);

  useEffect(() => {
    // Only the newest load may update the screen; a late answer to an older one is dropped.
    const ticket = ++latest.current;
    const controller = new AbortController();
    const set = (s: ListState) => {
      if (ticket === latest.current) setResult({ key: requestKey, state: s });
    };
    knowledgeBase
      .list(nick, listQuery({ page, q, visibility, product }), { signal: controller.signal })
      .then((a) => {
        if (a.status === 404) set({ kind: 'ready', items: [], total: 0, pages: 1 });
        else if (!a.success) set({ kind: 'error', message: answerMessage(a, 'Failed to fetch knowledge base') });
        else set({ kind: 'ready', ...a.value });
      })
      .catch((e: unknown) => {
        const message = failureMessage(e, 'Network error');
        if (message !== null) set({ kind: 'error', message });
      });
    return () => controller.abort();
  }, [nick, page, q, visibility, product, requestKey]);

  const reload = () => setReloads((n) => n + 1);

  const openEdit = async (entry: Entry) => {
    try {
      const a = await knowledgeBase.read(nick, entry.id);
      if (!a.success) {
        showToast(answerMessage(a, 'Failed to load'), 'error');
        return;
      }
      const data = (a.body as { data?: unknown }).data ?? a.body;
      setDialog({ id: entry.id, form: formOfEntry(data) });
    } catch (e) {
      showToast(thrownMessage(e, 'Failed to load'), 'error');
    }
  };

  const remove = async (entry: Entry) => {
    if (!(await askConfirm('Are you sure you want to delete this entry?', { confirmText: 'Delete', destructive: true }))) return;
    try {
      const a = await knowledgeBase.delete(nick, entry.id);
      if (a.success) reload();
      else showToast(answerMessage(a, 'Delete failed'), 'error');
    } catch (e) {
      showToast(thrownMessage(e, 'Delete failed'), 'error');
    }
  };

  const create = () => setDialog({ id: null, form: newEntryForm() });
  const hasProducts = products.length > 0;
  const total = state.kind === 'ready' ? state.total : null;
  const empty = emptyState(filters, products);

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      <h1 className="text-2xl font-semibold">Knowledge Base</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          aria-label="Search knowledge base"
          placeholder="Search knowledge base..."
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            if (text === q && page === 1) reload();
            else setFilters({ q: text, page: 1 });
          }}
        />
        <select
          aria-label="Visibility"
          className={selectClass}
          value={visibility}
          onChange={(e) => setFilters({ visibility: normaliseVisibility(e.target.value) ?? '', page: 1 })}
        >
          <option value="">All articles</option>
          <option value="internal">Internal only</option>
          <option value="public">Public</option>
        </select>
        {hasProducts ? (
          <select aria-label="Product" className={selectClass} value={product} onChange={(e) => setFilters({ product: e.target.value, page: 1 })}>
            <option value="">All products</option>
            {products.map((p) => (
              <option key={p.value} value={p.value}>
                {p.label}
              </option>
            ))}
            <option value={NEEDS_PRODUCT}>Needs product</option>
          </select>
        ) : null}
        <span className="text-sm text-slate-600 dark:text-slate-300">{total === null ? '…' : `${total} total`}</span>
        <Button variant="primary" className="ml-auto" onClick={create}>
          <Plus aria-hidden size={16} />
          Create Entry
        </Button>
      </div>

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading knowledge base" rows={4} />
      ) : state.kind === 'error' ? (
        <ListError message={state.message} />
      ) : state.items.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-slate-300 p-10 text-center dark:border-slate-700">
          <BookOpen aria-hidden size={32} className="text-slate-400" />
          <h2 className="text-lg font-semibold">{empty.title}</h2>
          <p className="max-w-md text-sm text-slate-600 dark:text-slate-300">{empty.text}</p>
          <div className="flex gap-2">
            <Button variant="primary" onClick={create}>
              <Plus aria-hidden size={16} />
              Create Entry
            </Button>
            <Button onClick={() => void openExternal(config.docsUrl)}>Learn More</Button>
          </div>
        </div>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Knowledge base entries">
            {state.items.map((e) => (
              <li key={e.id} className="space-y-2 rounded-lg border border-slate-200 p-3 dark:border-slate-700">
                <p className="font-medium">{e.question}</p>
                <div className="flex flex-wrap gap-1">
                  <VisibilityBadge entry={e} />
                  {hasProducts ? <ProductCell entry={e} products={products} /> : null}
                </div>
                <p className="line-clamp-2 text-sm text-slate-600 dark:text-slate-300">{e.answer}</p>
                <Tags tags={e.tags} />
                <div className="flex items-center justify-between">
                  <LinkCell link={e.link} />
                  <RowActions entry={e} onEdit={() => void openEdit(e)} onDelete={() => void remove(e)} />
                </div>
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table aria-label="Knowledge base entries">
              <thead>
                <tr>
                  <Th>Question</Th>
                  {hasProducts ? <Th>Product</Th> : null}
                  <Th>Visibility</Th>
                  <Th>Answer</Th>
                  <Th>Tags</Th>
                  <Th>Link</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {state.items.map((e) => (
                  <tr key={e.id}>
                    <Td className="max-w-64 font-medium">{e.question}</Td>
                    {hasProducts ? (
                      <Td>
                        <ProductCell entry={e} products={products} />
                      </Td>
                    ) : null}
                    <Td>
                      <VisibilityBadge entry={e} />
                    </Td>
                    <Td className="max-w-80">
                      <span className="line-clamp-2 text-slate-600 dark:text-slate-300">{e.answer}</span>
                    </Td>
                    <Td>
                      <Tags tags={e.tags} />
                    </Td>
                    <Td>
                      <LinkCell link={e.link} />
                    </Td>
                    <Td className="text-right">
                      <RowActions entry={e} onEdit={() => void openEdit(e)} onDelete={() => void remove(e)} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
          <Pagination page={page} pages={state.pages} onPage={(p) => setFilters({ page: p })} />
        </>
      )}

      {dialog ? (
        <EntryDialog
          nick={nick}
          id={dialog.id}
          initial={dialog.form}
          products={products}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            reload();
          }}
        />
      ) : null}
    </div>
  );
}

function VisibilityBadge({ entry }: { entry: Entry }) {
  return entry.visibility === 'public' ? <Badge tone="accent">Public</Badge> : <Badge>Internal only</Badge>;
}

function ProductCell({ entry, products }: { entry: Entry; products: Product[] }) {
  if (entry.needs_product || !entry.product) return <Badge tone="warning">Needs product</Badge>;
  return <span className="text-sm">{productLabel(products, entry.product)}</span>;
}

function Tags({ tags }: { tags: string[] }) {
  return (
    <span className="flex flex-wrap gap-1">
      {tags.map((t) => (
        <Badge key={t} tone="info">
          {t}
        </Badge>
      ))}
    </span>
  );
}

function LinkCell({ link }: { link: string }) {
  if (!link) return <span>—</span>;
  return (
    <Button size="sm" variant="ghost" aria-label={`Open ${link}`} onClick={() => void openExternal(link)}>
      Open
      <ExternalLink aria-hidden size={14} />
    </Button>
  );
}

function RowActions({ entry, onEdit, onDelete }: { entry: Entry; onEdit: () => void; onDelete: () => void }) {
  return (
    <span className="inline-flex gap-1">
      <Button size="icon" variant="ghost" aria-label={`Edit "${entry.question}"`} title="Edit" onClick={onEdit}>
        <Pencil aria-hidden size={16} />
      </Button>
      <Button
        size="icon"
        variant="ghost"
        className="text-red-600 dark:text-red-400"
        aria-label={`Delete "${entry.question}"`}
        title="Delete"
        onClick={onDelete}
      >
        <Trash2 aria-hidden size={16} />
      </Button>
    </span>
  );
}

function EntryDialog({
  nick,
  id,
  initial,
  products,
  onClose,
  onSaved,
}: {
  nick: string;
  id: string | null;
  initial: EntryForm;
  products: Product[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const uid = useId();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const editing = id !== null;
  const set = (patch: Partial<EntryForm>) => setForm((f) => ({ ...f, ...patch }));
  const hint = productHint(form, products, editing);

  const save = async () => {
    const problem = formProblem(form, products);
    if (problem) {
      showToast(problem, 'warning');
      return;
    }
    const body = entryBody(form);
    setSaving(true);
    try {
      const a = editing ? await knowledgeBase.change(nick, id, body) : await knowledgeBase.create(nick, body);
      if (saveSucceeded(a)) {
        showToast(savedToast(editing, body.visibility), 'success');
        onSaved();
      } else showToast(saveFailureText(a), 'error');
    } catch (e) {
      showToast(thrownMessage(e, 'Failed to save'), 'error');
    } finally {
      setSaving(false);
    }
  };

  const field = (name: string) => `${uid}-${name}`;
  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open && !saving) onClose();
      }}
      title={editing ? 'Edit Knowledge Base Entry' : 'Create Knowledge Base Entry'}
      description={`${editing ? 'Update' : 'Add'} the product, question, answer, link, tags and visibility. Click save when done.`}
      className="max-h-[90vh] max-w-xl overflow-y-auto"
    >
      <form
        className="mt-4 space-y-3"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        {products.length > 0 ? (
          <div>
            <label htmlFor={field('product')} className="text-sm font-medium">
              Product
            </label>
            <select
              id={field('product')}
              className={`${selectClass} mt-1 w-full`}
              value={form.product}
              onChange={(e) => set({ product: e.target.value })}
              aria-describedby={hint ? field('product-hint') : undefined}
            >
              <option value="">Choose a product</option>
              {products.map((p) => (
                <option key={p.value} value={p.value}>
                  {p.label}
                  {p.general ? ' (all products)' : ''}
                </option>
              ))}
            </select>
            {hint ? (
              <p id={field('product-hint')} className="mt-1 text-xs text-slate-600 dark:text-slate-300">
                {hint}
              </p>
            ) : null}
          </div>
        ) : null}
        <div>
          <label htmlFor={field('question')} className="text-sm font-medium">
            Question
          </label>
          <Input
            id={field('question')}
            className="mt-1"
            placeholder="e.g. How do I reset my password?"
            maxLength={500}
            value={form.question}
            onChange={(e) => set({ question: e.target.value })}
          />
        </div>
        <div>
          <label htmlFor={field('answer')} className="text-sm font-medium">
            Answer
          </label>
          <textarea
            id={field('answer')}
            className={`${textareaClass} mt-1`}
            rows={5}
            placeholder="Write the answer..."
            value={form.answer}
            onChange={(e) => set({ answer: e.target.value })}
          />
        </div>
        <div>
          <label htmlFor={field('link')} className="text-sm font-medium">
            Link
          </label>
          <Input
            id={field('link')}
            type="url"
            className="mt-1"
            placeholder="https://help.example.com/articles/reset-password"
            value={form.link}
            onChange={(e) => set({ link: e.target.value })}
          />
        </div>
        <div>
          <label htmlFor={field('tags')} className="text-sm font-medium">
            Tags
          </label>
          <Input
            id={field('tags')}
            className="mt-1"
            placeholder="billing, account, login"
            aria-describedby={field('tags-hint')}
            value={form.tags}
            onChange={(e) => set({ tags: e.target.value })}
          />
          <p id={field('tags-hint')} className="mt-1 text-xs text-slate-600 dark:text-slate-300">
            Separate tags with commas.
          </p>
        </div>
        <div>
          <label htmlFor={field('visibility')} className="text-sm font-medium">
            Visibility
          </label>
          <select
            id={field('visibility')}
            className={`${selectClass} mt-1 w-full`}
            value={form.visibility}
            aria-describedby={field('visibility-hint')}
            onChange={(e) => set({ visibility: normaliseVisibility(e.target.value) ?? 'internal', sendVisibility: true })}
          >
            <option value="internal">Internal only</option>
            <option value="public">Public</option>
          </select>
          <p id={field('visibility-hint')} className="mt-1 text-xs text-slate-600 dark:text-slate-300">
            {form.visibility === 'public'
              ? 'Customers can see this: it may be returned by the help search in connected ERP apps.'
              : 'Staff only. Agents can find it here; customer-facing help search never returns it.'}
          </p>
        </div>
        <div className="flex justify-end gap-2 pt-2">
          <Button disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" variant="primary" disabled={saving}>
            {saving ? 'Saving...' : 'Save Changes'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
