import { useState, useSyncExternalStore } from 'react';
import { Link, useLocation, useNavigate, useParams, useSearchParams } from 'react-router';
import Building2 from 'lucide-react/icons/building-complex';
import Download from 'lucide-react/icons/download';
import Eye from 'lucide-react/icons/eye';
import Plus from 'lucide-react/icons/plus';
import { Button } from '../../kit/Button';
import { ListBody, LoadingRows } from '../../kit/ListStates';
import { Menu, MenuItem } from '../../kit/Menu';
import { Pagination } from '../../kit/Pagination';
import { RowActions } from '../../kit/RowActions';
import { SearchInput } from '../../kit/SearchInput';
import { ResponsiveTable, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { gatedScreen } from '../../shell/PermissionGate';
import { CONTACT_TYPES, readContactPage, type Contact } from '../contact';
import { contacts } from '../contactsService';
import { removeContact } from '../removeContact';
import { orDash } from '../format';
import { badgeLetter, offersImports, organizationName } from './organization';

const PAGE_SIZE = 10;

export const Component = gatedScreen('organizations', OrganizationList);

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
  const [, setParams] = useSearchParams();
  const online = useOnline();
  // Every keystroke searches from page 1, rewriting the address in place.
  const list = useListPage<Contact>({
    scope: nick,
    fetch: ({ page, q }, signal) => {
      const type = CONTACT_TYPES.customer;
      return q.trim() === '' ? contacts.filter(nick, type, '', page, PAGE_SIZE, { signal }) : contacts.search(nick, type, q, page, PAGE_SIZE, { signal });
    },
    read: (body) => {
      const { items, total, totalPages } = readContactPage(body, PAGE_SIZE);
      return { items, total, pages: totalPages };
    },
    failed: 'Fetch failed',
    search: { inAddress: true, delayMs: 0, replace: true },
    remove: removeContact(nick),
  });
  const { state, page, pages, remove } = list;

  const here = `${location.pathname}${location.search}`;
  const viewHref = (c: Contact) => `/${nick}/organizations/view?${new URLSearchParams({ id: c.id, from: here }).toString()}`;
  const edit = (c: Contact) => navigate(`/${nick}/organizations/${encodeURIComponent(c.id)}`);
  const create = () => navigate(`/${nick}/organizations/new`);
  const runImport = async (source: 'erp' | 'books') => {
    try {
      await contacts.importFrom(nick, source);
    } catch (e) {
      console.error('Import failed', e);
    }
    // The answer is not inspected: the list shows what is there now.
    setParams({ page: '1' });
    list.reload();
  };

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-semibold">Organizations</h1>
        <span className="text-sm text-slate-600 dark:text-slate-300">{list.total} total</span>
        <SearchInput
          wrapperClassName="relative ml-auto min-w-48 flex-1 sm:max-w-sm"
          aria-label="Search organizations"
          placeholder="Search organizations..."
          {...list.searchBox}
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

      <ListBody
        state={state}
        loading={<LoadingRows label="Loading organizations" rows={6} />}
        empty={
          <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-slate-300 p-10 text-center dark:border-slate-700">
            <Building2 aria-hidden="true" size={32} className="text-fg-muted" />
            <h2 className="text-lg font-semibold">No Organizations Found</h2>
            <p className="text-sm text-slate-600 dark:text-slate-300">Create or sync organizations to get started.</p>
            <Button variant="primary" onClick={create}>
              Create Organization
            </Button>
          </div>
        }
      >
        {(rows) => (
          <ResponsiveTable
            items={rows}
            label="Organizations"
            card={(c) => {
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
                  <RowActions compact name={name} onEdit={() => edit(c)} onDelete={() => void remove(c)}>
                    <Button size="icon" variant="ghost" aria-label={`View ${name}`} onClick={() => navigate(viewHref(c))}>
                      <Eye aria-hidden="true" size={16} />
                    </Button>
                  </RowActions>
                </li>
              );
            }}
            head={
              <>
                <Th>Company Name</Th>
                <Th>Code</Th>
                <Th className="text-right">Actions</Th>
              </>
            }
            row={(c) => {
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
                    <RowActions name={name} onEdit={() => edit(c)} onDelete={() => void remove(c)} />
                  </Td>
                </tr>
              );
            }}
          />
        )}
      </ListBody>
      {state.kind === 'error' ? null : <Pagination page={page} pages={pages} onPage={list.goToPage} previousText="Prev" disabled={state.kind !== 'ready'} />}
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
