import { Link, useLocation, useNavigate, useParams } from 'react-router';
import Plus from 'lucide-react/icons/plus';
import Users from 'lucide-react/icons/users';
import { Button } from '../kit/Button';
import { EmptyState, ListBody, LoadingRows } from '../kit/ListStates';
import { Pagination } from '../kit/Pagination';
import { RowActions } from '../kit/RowActions';
import { SearchInput } from '../kit/SearchInput';
import { ResponsiveTable, Td, Th } from '../kit/Table';
import { useListPage } from '../kit/useListPage';
import { gatedScreen } from '../shell/PermissionGate';
import { CONTACT_TYPES, initials, readContactPage, type Contact } from './contact';
import { contacts } from './contactsService';
import { removeContact } from './removeContact';
import { formatDateTime, orDash } from './format';

export const CONTACTS_PAGE_SIZE = 10;
const SEARCH_DELAY_MS = 350;

function ContactList() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const location = useLocation();
  // Typing and Enter alike search after the pause; page and search are rewritten in place.
  const list = useListPage<Contact>({
    scope: nick,
    replacePage: true,
    fetch: ({ page, q }, signal) => {
      const type = CONTACT_TYPES.contact;
      return q.trim() === ''
        ? contacts.list(nick, type, page, CONTACTS_PAGE_SIZE, { signal })
        : contacts.search(nick, type, q, page, CONTACTS_PAGE_SIZE, { signal });
    },
    read: (body) => {
      const { items, total, totalPages } = readContactPage(body, CONTACTS_PAGE_SIZE);
      return { items, total, pages: totalPages };
    },
    failed: 'Failed to fetch contacts',
    thrown: (error) => (error instanceof Error && error.message === 'Organization not found' ? error.message : 'Network error'),
    emptyOn404: true,
    toLastPage: true,
    search: { inAddress: true, delayMs: SEARCH_DELAY_MS, enterWaits: true, replace: true },
    remove: removeContact(nick),
  });
  const { state, page, pages: totalPages } = list;
  const remove = list.remove;

  const here = `${location.pathname}${location.search}`;
  const viewHref = (c: Contact) => `/${nick}/contacts/view?${new URLSearchParams({ id: c.id, from: here }).toString()}`;
  const edit = (c: Contact) => navigate(`/${nick}/contacts/${encodeURIComponent(c.id)}`);
  const create = () => navigate(`/${nick}/contacts/new`);

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-semibold">Contacts</h1>
        <span className="text-sm text-fg-muted">Total: {list.total}</span>
        <SearchInput
          wrapperClassName="relative ml-auto min-w-48 flex-1 sm:max-w-sm"
          aria-label="Search contacts"
          placeholder="Search contacts..."
          {...list.searchBox}
        />
        <Button variant="primary" onClick={create}>
          <Plus aria-hidden="true" size={16} />
          Create
        </Button>
      </div>

      <ListBody
        state={state}
        loading={<LoadingRows label="Loading contacts" rows={5} />}
        empty={
          <EmptyState
            icon={<Users aria-hidden="true" size={32} className="text-fg-muted" />}
            title="No Contacts Yet"
            text="Contacts will appear when customers raise tickets or when you add them manually."
            action="Create New Contact"
            onAction={create}
          />
        }
      >
        {(rows) => (
          <ResponsiveTable
            items={rows}
            label="Contacts"
            card={(c) => (
              <li key={c.id} className="flex items-start gap-3 rounded-lg border border-line p-3">
                <NameBadge name={c.name} />
                <div className="min-w-0 flex-1 text-sm">
                  <Link to={viewHref(c)} className="block truncate font-medium text-accent-fg hover:underline">
                    {orDash(c.name)}
                  </Link>
                  <p className="text-xs text-fg-muted">{orDash(c.code)}</p>
                  <p className="truncate text-fg-muted">{orDash(c.company_name)}</p>
                  <p className="truncate text-fg-muted">{orDash(c.display_name)}</p>
                </div>
                <RowActions compact name={c.name ?? ''} onEdit={() => edit(c)} onDelete={() => void remove(c)} />
              </li>
            )}
            head={
              <>
                <Th>Name</Th>
                <Th>Company</Th>
                <Th>Display Name</Th>
                <Th>Code</Th>
                <Th>Created By</Th>
                <Th>Created At</Th>
                <Th className="text-right">Actions</Th>
              </>
            }
            row={(c) => (
              <tr key={c.id}>
                <Td>
                  <span className="flex items-center gap-2">
                    <NameBadge name={c.name} />
                    <Link to={viewHref(c)} className="font-medium text-accent-fg hover:underline">
                      {orDash(c.name)}
                    </Link>
                  </span>
                </Td>
                <Td>{orDash(c.company_name)}</Td>
                <Td>{orDash(c.display_name)}</Td>
                <Td>{orDash(c.code)}</Td>
                <Td>{orDash(c.created_by)}</Td>
                <Td>{formatDateTime(c.created_at, '—')}</Td>
                <Td className="text-right">
                  <RowActions name={c.name ?? ''} onEdit={() => edit(c)} onDelete={() => void remove(c)} />
                </Td>
              </tr>
            )}
          />
        )}
      </ListBody>

      {state.kind === 'error' ? null : <Pagination page={page} pages={totalPages} onPage={list.goToPage} disabled={state.kind !== 'ready'} />}
    </div>
  );
}

function NameBadge({ name }: { name: string | undefined }) {
  return (
    <span
      aria-hidden="true"
      className="inline-flex size-8 shrink-0 items-center justify-center rounded-full bg-accent-soft text-xs font-semibold text-accent-soft-fg"
    >
      {initials(name)}
    </span>
  );
}

export const Component = gatedScreen('contacts', ContactList);
