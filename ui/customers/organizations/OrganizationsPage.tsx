import { useEffect, useState, useSyncExternalStore } from 'react';
import { Link, useLocation, useNavigate, useParams, useSearchParams } from 'react-router';
import Building2 from 'lucide-react/icons/building-complex';
import Download from 'lucide-react/icons/download';
import Eye from 'lucide-react/icons/eye';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { Menu, MenuItem } from '../../kit/Menu';
import { pageFromParam, Pagination } from '../../kit/Pagination';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm } from '../../shell/confirm';
import { PermissionGate } from '../../shell/PermissionGate';
import { showToast } from '../../shell/notifications/centre';
import { CONTACT_TYPES, readContactPage, type Contact } from '../contact';
import { contacts } from '../contactsService';
import { orDash } from '../format';
import { badgeLetter, offersImports, organizationName } from './organization';
import { answerMessage, isAbort } from '../../session';

const PAGE_SIZE = 10;

type ListState = { kind: 'loading' } | { kind: 'error'; message: string } | { kind: 'ready'; items: Contact[]; total: number; totalPages: number };

export function Component() {
  return (
    <PermissionGate resource="contact" action="read">
      <OrganizationList />
    </PermissionGate>
  );
}

const subscribeOnline = (listener: () => void) => {
  window.addEventListener('online', listener);
  window.addEventListener('offline', listener);
  return () => {
    window.removeEventListener('online', listener);
    window.removeEventListener('offline', listener);
  };
};
const useOnline = () => useSyncExternalStore(subscribeOnline, () => navigator.onLine);

function OrganizationList() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const location = useLocation();
  const [params, setParams] = useSearchParams();
  const page = pageFromParam(params.get('page'));
  const q = params.get('q') ?? '';
  const [reloads, setReloads] = useState(0);
  const [result, setResult] = useState<{ key: string; state: ListState }>({ key: '', state: { kind: 'loading' } });
  const online = useOnline();
  const key = `${nick}\u0000${page}\u0000${q}\u0000${reloads}`;
  const state: ListState = result.key === key ? result.state : { kind: 'loading' };

  useEffect(() => {
    const controller = new AbortController();
    const set = (s: ListState) => setResult({ key, state: s });
    const opts = { signal: controller.signal };
    const type = CONTACT_TYPES.customer;
    const call = q.trim() === '' ? contacts.filter(nick, type, '', page, PAGE_SIZE, opts) : contacts.search(nick, type, q, page, PAGE_SIZE, opts);
    call
      .then((a) => {
        if (controller.signal.aborted) return;
        if (!a.success) set({ kind: 'error', message: answerMessage(a, 'Fetch failed') });
        else set({ kind: 'ready', ...readContactPage(a.body, PAGE_SIZE) });
      })
      .catch((e: unknown) => {
        if (!controller.signal.aborted && !isAbort(e)) set({ kind: 'error', message: e instanceof Error && e.message ? e.message : 'Fetch failed' });
      });
    return () => controller.abort();
  }, [nick, page, q, key]);

  // Every keystroke searches from page 1, rewriting the address in place.
  const search = (text: string) =>
    setParams(
      (prev) => {
        const next = new URLSearchParams(prev);
        next.set('page', '1');
        if (text.trim() === '') next.delete('q');
        else next.set('q', text);
        return next;
      },
      { replace: true },
    );
  const ready = state.kind === 'ready' ? state : null;
  const pages = ready?.totalPages ?? 1;
  const goToPage = (p: number) => {
    if (p < 1 || p > pages || p === page) return;
    setParams((prev) => {
      const next = new URLSearchParams(prev);
      next.set('page', String(p));
      return next;
    });
  };

  const here = `${location.pathname}${location.search}`;
  const viewHref = (c: Contact) => `/${nick}/organizations/view?${new URLSearchParams({ id: c.id, from: here }).toString()}`;
  const edit = (c: Contact) => navigate(`/${nick}/organizations/${encodeURIComponent(c.id)}`);
  const create = () => navigate(`/${nick}/organizations/new`);
  const remove = async (c: Contact) => {
    const go = await askConfirm('Are you sure you want to delete this contact?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const a = await contacts.delete(nick, c.id);
      if (a.success) setReloads((n) => n + 1);
      else showToast(answerMessage(a, 'Delete failed'), 'error');
    } catch {
      showToast('Delete failed', 'error');
    }
  };
  const runImport = async (source: 'erp' | 'books') => {
    try {
      await contacts.importFrom(nick, source);
    } catch (e) {
      console.error('Import failed', e);
    }
    // The answer is not inspected: the list shows what is there now.
    setParams({ page: '1' });
    setReloads((n) => n + 1);
  };

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-semibold">Organizations</h1>
        <span className="text-sm text-slate-600 dark:text-slate-300">{ready?.total ?? 0} total</span>
        <SearchInput
          wrapperClassName="relative ml-auto min-w-48 flex-1 sm:max-w-sm"
          aria-label="Search organizations"
          placeholder="Search organizations..."
          value={q}
          onChange={(e) => search(e.target.value)}
        />
        {offersImports(nick) && online ? (
          <Menu
            label="Import organizations"
            trigger={
              <Button>
                <Download aria-hidden="true" size={16} />
                Import
              </Button>
            }
          >
            <MenuItem onSelect={() => void runImport('erp')}>Sync Omberly ERP</MenuItem>
            <MenuItem onSelect={() => void runImport('books')}>Sync Omberly Books</MenuItem>
          </Menu>
        ) : null}
        <Button variant="primary" onClick={create}>
          <Plus aria-hidden="true" size={16} />
          Create
        </Button>
      </div>

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading organizations" rows={6} />
      ) : state.kind === 'error' ? (
        <ListError message={state.message} />
      ) : state.items.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-slate-300 p-10 text-center dark:border-slate-700">
          <Building2 aria-hidden="true" size={32} className="text-fg-muted" />
          <h2 className="text-lg font-semibold">No Organizations Found</h2>
          <p className="text-sm text-slate-600 dark:text-slate-300">Create or sync organizations to get started.</p>
          <Button variant="primary" onClick={create}>
            Create Organization
          </Button>
        </div>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Organizations">
            {state.items.map((c) => {
              const name = organizationName(c);
              return (
                <li key={c.id} className="flex items-center gap-3 rounded-lg border border-slate-200 p-3 dark:border-slate-700">
                  <OrgBadge name={name} logo={c.logo_url} />
                  <div className="min-w-0 flex-1 text-sm">
                    <Link to={viewHref(c)} className="block truncate font-medium text-accent-fg underline">
                      {name}
                    </Link>
                    <p className="text-xs text-slate-600 dark:text-slate-300">{orDash(c.code)}</p>
                  </div>
                  <span className="flex gap-1">
                    <Button size="icon" variant="ghost" aria-label={`View ${name}`} onClick={() => navigate(viewHref(c))}>
                      <Eye aria-hidden="true" size={16} />
                    </Button>
                    <Button size="icon" variant="ghost" aria-label={`Edit ${name}`} onClick={() => edit(c)}>
                      <Pencil aria-hidden="true" size={16} />
                    </Button>
                    <Button size="icon" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${name}`} onClick={() => void remove(c)}>
                      <Trash2 aria-hidden="true" size={16} />
                    </Button>
                  </span>
                </li>
              );
            })}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Company Name</Th>
                  <Th>Code</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {state.items.map((c) => {
                  const name = organizationName(c);
                  return (
                    <tr key={c.id}>
                      <Td>
                        <span className="flex items-center gap-2">
                          <OrgBadge name={name} logo={c.logo_url} />
                          <Link to={viewHref(c)} className="font-medium text-accent-fg underline">
                            {name}
                          </Link>
                        </span>
                      </Td>
                      <Td>{orDash(c.code)}</Td>
                      <Td className="text-right">
                        <span className="inline-flex gap-1">
                          <Button size="sm" variant="ghost" aria-label={`Edit ${name}`} onClick={() => edit(c)}>
                            <Pencil aria-hidden="true" size={14} />
                            Edit
                          </Button>
                          <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${name}`} onClick={() => void remove(c)}>
                            <Trash2 aria-hidden="true" size={14} />
                            Delete
                          </Button>
                        </span>
                      </Td>
                    </tr>
                  );
                })}
              </tbody>
            </Table>
          </div>
        </>
      )}
      {state.kind === "error" ? null : <Pagination page={page} pages={pages} onPage={goToPage} previousText="Prev" disabled={state.kind !== "ready"} />}
    </div>
  );
}

/** The record's logo, or its first letter in a circle when there is none or it fails to load. */
export function OrgBadge({ name, logo }: { name: string; logo?: string }) {
  const [broken, setBroken] = useState('');
  if (logo && broken !== logo) return <img src={logo} alt="" className="size-8 shrink-0 rounded-full object-cover" onError={() => setBroken(logo)} />;
  return (
    <span
      aria-hidden="true"
      className="inline-flex size-8 shrink-0 items-center justify-center rounded-full bg-violet-100 text-xs font-semibold text-violet-800 dark:bg-violet-900/50 dark:text-violet-200"
    >
      {badgeLetter(name)}
    </span>
  );
}
