import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Link, useLocation, useNavigate, useParams, useSearchParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import Users from 'lucide-react/icons/users';
import { Button } from '../kit/Button';
import { ListError, LoadingRows } from '../kit/ListStates';
import { pageFromParam, Pagination } from '../kit/Pagination';
import { SearchInput } from '../kit/SearchInput';
import { Table, Td, Th } from '../kit/Table';
import { askConfirm } from '../shell/confirm';
import { PermissionGate } from '../shell/PermissionGate';
import { showToast } from '../shell/notifications/centre';
import { CONTACT_TYPES, initials, readContactPage, type Contact } from './contact';
import { contacts } from './contactsService';
import { formatDateTime, orDash } from './format';
import { answerMessage, isAbort } from '../session';

export const CONTACTS_PAGE_SIZE = 10;
const SEARCH_DELAY_MS = 350;

type ListState =
  | { kind: 'loading' }
  | { kind: 'error'; message: string }
  | { kind: 'ready'; items: Contact[]; total: number; totalPages: number };

export function Component() {
  return (
    <PermissionGate resource="contact" action="read">
      <ContactList />
    </PermissionGate>
  );
}

function ContactList() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const location = useLocation();
  const [params, setParams] = useSearchParams();
  const page = pageFromParam(params.get('page'));
  const q = params.get('q') ?? '';
  const [text, setText] = useState(q);
  const [reloads, setReloads] = useState(0);
  const [result, setResult] = useState<{ key: string; state: ListState }>({ key: '', state: { kind: 'loading' } });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const moveTo = useRef<(page: number, text: string) => void>(() => {});
  const requestKey = `${nick}\u0000${page}\u0000${q}\u0000${reloads}`;
  const state: ListState = result.key === requestKey ? result.state : { kind: 'loading' };

  useEffect(() => {
    const controller = new AbortController();
    const setState = (s: ListState) => setResult({ key: requestKey, state: s });
    const opts = { signal: controller.signal };
    const type = CONTACT_TYPES.contact;
    const call = q.trim() === '' ? contacts.list(nick, type, page, CONTACTS_PAGE_SIZE, opts) : contacts.search(nick, type, q, page, CONTACTS_PAGE_SIZE, opts);
    call
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (answer.status === 404) setState({ kind: 'ready', items: [], total: 0, totalPages: 1 });
        else if (!answer.success) setState({ kind: 'error', message: answerMessage(answer, 'Failed to fetch contacts') });
        else {
          const read = readContactPage(answer.body, CONTACTS_PAGE_SIZE);
          // Deleting the last row of the last page empties it: show the page that now is last.
          if (read.items.length === 0 && read.total > 0 && page > read.totalPages) moveTo.current(read.totalPages, q);
          else setState({ kind: 'ready', ...read });
        }
      })
      .catch((error: unknown) => {
        if (controller.signal.aborted || isAbort(error)) return;
        const message = error instanceof Error && error.message === 'Organization not found' ? error.message : 'Network error';
        setState({ kind: 'error', message });
      });
    return () => controller.abort();
  }, [nick, page, q, requestKey]);

  useEffect(() => () => clearTimeout(timer.current), []);

  // Page and search live in the address, rewritten in place.
  const writeAddress = useCallback(
    (nextPage: number, nextText: string) => {
      setParams(
        (prev) => {
          const next = new URLSearchParams(prev);
          next.set('page', String(nextPage));
          if (nextText.trim() === '') next.delete('q');
          else next.set('q', nextText);
          return next;
        },
        { replace: true },
      );
    },
    [setParams],
  );

  useEffect(() => {
    moveTo.current = writeAddress;
  }, [writeAddress]);

  const restartSearch = (value: string) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      writeAddress(1, value);
      setReloads((n) => n + 1);
    }, SEARCH_DELAY_MS);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    restartSearch(text);
  };

  const ready = state.kind === 'ready' ? state : null;
  const totalPages = ready?.totalPages ?? 1;
  const goToPage = (p: number) => {
    if (p < 1 || p > totalPages || p === page) return;
    writeAddress(p, q);
  };

  const here = `${location.pathname}${location.search}`;
  const viewHref = (c: Contact) => `/${nick}/contacts/view?${new URLSearchParams({ id: c.id, from: here }).toString()}`;
  const edit = (c: Contact) => navigate(`/${nick}/contacts/${encodeURIComponent(c.id)}`);
  const create = () => navigate(`/${nick}/contacts/new`);

  const remove = async (c: Contact) => {
    const go = await askConfirm('Are you sure you want to delete this contact?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const answer = await contacts.delete(nick, c.id);
      if (answer.success) setReloads((n) => n + 1);
      else showToast(answerMessage(answer, 'Delete failed'), 'error');
    } catch {
      showToast('Delete failed', 'error');
    }
  };

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-semibold">Contacts</h1>
        <span className="text-sm text-fg-muted">Total: {ready?.total ?? 0}</span>
        <SearchInput
          wrapperClassName="relative ml-auto min-w-48 flex-1 sm:max-w-sm"
          aria-label="Search contacts"
          placeholder="Search contacts..."
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            restartSearch(e.target.value);
          }}
          onKeyDown={onKeyDown}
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
        <Pagination page={page} pages={totalPages} onPage={goToPage} disabled={state.kind !== 'ready'} />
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
