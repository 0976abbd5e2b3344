import { Link, useLocation, useNavigate, useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import Users from 'lucide-react/icons/users';
import { Button } from '../kit/Button';
import { ListError, LoadingRows } from '../kit/ListStates';
import { Pagination } from '../kit/Pagination';
import { SearchInput } from '../kit/SearchInput';
import { Table, Td, Th } from '../kit/Table';
import { useListPage } from '../kit/useListPage';
import { PermissionGate } from '../shell/PermissionGate';
import { showToast } from '../shell/notifications/centre';
import { CONTACT_TYPES, initials, readContactPage, type Contact } from './contact';
import { contacts } from './contactsService';
import { formatDateTime, orDash } from './format';

export const CONTACTS_PAGE_SIZE = 10;
const SEARCH_DELAY_MS = 350;

export function Component() {
  return (
    <PermissionGate page="contacts">
      <ContactList />
    </PermissionGate>
  );
}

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
    remove: {
      question: 'Are you sure you want to delete this contact?',
      call: (c) => contacts.delete(nick, c.id),
      failed: 'Delete failed',
      thrown: () => 'Delete failed',
      report: (message) => showToast(message, 'error'),
    },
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

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading contacts" rows={5} />
      ) : state.kind === 'error' ? (
        <ListError message={state.message} />
      ) : state.items.length === 0 ? (
        <EmptyState onCreate={create} />
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Contacts">
            {state.items.map((c) => (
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
                <span className="flex gap-1">
                  <Button size="icon" variant="ghost" aria-label={`Edit ${c.name ?? ''}`.trim()} onClick={() => edit(c)}>
                    <Pencil aria-hidden="true" size={16} />
                  </Button>
                  <Button size="icon" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${c.name ?? ''}`.trim()} onClick={() => void remove(c)}>
                    <Trash2 aria-hidden="true" size={16} />
                  </Button>
                </span>
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Name</Th>
                  <Th>Company</Th>
                  <Th>Display Name</Th>
                  <Th>Code</Th>
                  <Th>Created By</Th>
                  <Th>Created At</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {state.items.map((c) => (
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
                      <span className="inline-flex gap-1">
                        <Button size="sm" variant="ghost" aria-label={`Edit ${c.name ?? ''}`.trim()} onClick={() => edit(c)}>
                          <Pencil aria-hidden="true" size={14} />
                          Edit
                        </Button>
                        <Button
                          size="sm"
                          variant="ghost"
                          className="text-red-600 dark:text-red-400"
                          aria-label={`Delete ${c.name ?? ''}`.trim()}
                          onClick={() => void remove(c)}
                        >
                          <Trash2 aria-hidden="true" size={14} />
                          Delete
                        </Button>
                      </span>
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        </>
      )}

      {state.kind === 'error' ? null : (
        <Pagination page={page} pages={totalPages} onPage={list.goToPage} disabled={state.kind !== 'ready'} />
      )}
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

function EmptyState({ onCreate }: { onCreate: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-line-strong p-10 text-center">
      <Users aria-hidden="true" size={32} className="text-fg-muted" />
      <h2 className="text-lg font-semibold">No Contacts Yet</h2>
      <p className="max-w-md text-sm text-fg-muted">
        Contacts will appear when customers raise tickets or when you add them manually.
      </p>
      <Button variant="primary" onClick={onCreate}>
        Create New Contact
      </Button>
    </div>
  );
}
