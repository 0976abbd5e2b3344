import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Link, useParams, useSearchParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { pageFromParam, Pagination } from '../../kit/Pagination';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm, PermissionGate, showToast } from '../ui';
import { systemStatusClasses } from '../statusColors';
import { StatusDialog, EMPTY_STATUS_FORM } from './StatusDialog';
import { readStatus, readStatusPage, STATUS_PAGE_SIZE, type StatusFormValues, type TicketStatus } from './status';
import { ticketStatuses } from './ticketStatusService';
import { answerMessage, isAbort, thrownMessage } from '../../session';

type ListState =
  | { kind: 'loading' }
  | { kind: 'error'; message: string }
  | { kind: 'ready'; items: TicketStatus[]; total: number; totalPages: number };

export function Component() {
  return (
    <PermissionGate resource="ticket_status" action="read">
      <StatusList />
    </PermissionGate>
  );
}


function StatusList() {
  const nick = useParams().organization_nickname ?? '';
  const [params, setParams] = useSearchParams();
  const page = pageFromParam(params.get('page'));
  const [query, setQuery] = useState(params.get('q') ?? '');
  // Each answer is kept with the request it belongs to; anything else reads as loading.
  const [result, setResult] = useState<{ key: string; state: ListState }>({ key: '', state: { kind: 'loading' } });
  const [reloads, setReloads] = useState(0);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<StatusFormValues>(EMPTY_STATUS_FORM);

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  // The setter's identity follows the address; loading must not.
  const setParamsRef = useRef(setParams);
  useEffect(() => {
    setParamsRef.current = setParams;
  }, [setParams]);

  const requestKey = `${nick}\u0000${page}\u0000${reloads}`;
  const state: ListState = result.key === requestKey ? result.state : { kind: 'loading' };

  useEffect(() => {
    const controller = new AbortController();
    const key = `${nick}\u0000${page}\u0000${reloads}`;
    const setState = (s: ListState) => setResult({ key, state: s });
    ticketStatuses
      .list(nick, page, STATUS_PAGE_SIZE, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (answer.status === 404) {
          // The server answers 404 when the organization has no statuses yet.
          setState({ kind: 'ready', items: [], total: 0, totalPages: 1 });
        } else if (!answer.success) {
          setState({ kind: 'error', message: answerMessage(answer, 'Failed to fetch ticket statuses') });
        } else {
          const read = readStatusPage(answer.body, STATUS_PAGE_SIZE);
          if (read.items.length === 0 && page > read.totalPages) {
            // The last row of the last page was deleted: show the page that now is last.
            setParamsRef.current((prev) => {
              const next = new URLSearchParams(prev);
              next.set('page', String(read.totalPages));
              return next;
            }, { replace: true });
            return;
          }
          setState({ kind: 'ready', ...read });
        }
      })
      .catch((error: unknown) => {
        if (controller.signal.aborted || isAbort(error)) return;
        setState({ kind: 'error', message: thrownMessage(error, 'Network error') });
      });
    return () => controller.abort();
  }, [nick, page, reloads]);

  const goToPage = (p: number) => {
    const next = new URLSearchParams(params);
    next.set('page', String(p));
    setParams(next);
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    const next = new URLSearchParams(params);
    next.set('page', '1');
    if (query.trim()) next.set('q', query.trim());
    else next.delete('q');
    setParams(next);
    reload();
  };

  const openCreate = () => {
    setForm(EMPTY_STATUS_FORM);
    setDialogOpen(true);
  };

  const openEdit = async (status: TicketStatus) => {
    try {
      const answer = await ticketStatuses.get(nick, status.id);
      if (!answer.success) {
        showToast(answerMessage(answer, 'Failed to load'), 'error');
        return;
      }
      const loaded = readStatus(answer.body);
      setForm({
        id: loaded.id || status.id,
        name: loaded.name,
        systemStatus: String(loaded.system_status ?? 0),
        orderNumber: loaded.order_number === undefined ? '' : String(loaded.order_number),
      });
      setDialogOpen(true);
    } catch (error) {
      showToast(thrownMessage(error, 'Failed to load'), 'error');
    }
  };

  const remove = async (status: TicketStatus) => {
    const go = await askConfirm('Are you sure you want to delete this status?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const answer = await ticketStatuses.delete(nick, status.id);
      if (answer.success) reload();
      else showToast(answerMessage(answer, 'Delete failed'), 'error');
    } catch (error) {
      showToast(thrownMessage(error, 'Delete failed'), 'error');
    }
  };

  const items = state.kind === 'ready' ? state.items : [];
  const total = state.kind === 'ready' ? state.total : 0;
  const totalPages = state.kind === 'ready' ? state.totalPages : 1;

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      {/* The header's breadcrumb shows the title; the page still needs its heading. */}
      <h1 className="sr-only">Ticket Status</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          aria-label="Search ticket status"
          placeholder="Search ticket status..."
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onSearchKey}
        />
        <span className="text-sm text-fg-muted">{total} total</span>
        <Button variant="primary" onClick={openCreate}>
          <Plus aria-hidden="true" size={16} />
          Create Status
        </Button>
      </div>

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading ticket statuses" rows={5} />
      ) : state.kind === 'error' ? (
        <ListError message={state.message} />
      ) : items.length === 0 ? (
        <EmptyState onCreate={openCreate} />
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Ticket statuses">
            {items.map((s) => (
              <li key={s.id} className="flex items-center gap-3 rounded-lg border border-line p-3">
                <StatusAvatar status={s} />
                <div className="min-w-0 flex-1">
                  <p className="truncate font-medium">{s.name}</p>
                  <p className="text-xs text-fg-muted">Order {s.order_number ?? ''}</p>
                </div>
                <StatusBadge status={s} />
                <RowActions status={s} onEdit={openEdit} onDelete={remove} />
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Name</Th>
                  <Th>Order</Th>
                  <Th>Status</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {items.map((s) => (
                  <tr key={s.id}>
                    <Td>
                      <span className="flex items-center gap-2">
                        <StatusAvatar status={s} />
                        <span className="font-medium">{s.name}</span>
                      </span>
                    </Td>
                    <Td>{s.order_number ?? ''}</Td>
                    <Td>
                      <StatusBadge status={s} />
                    </Td>
                    <Td className="text-right">
                      <RowActions status={s} onEdit={openEdit} onDelete={remove} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        </>
      )}

      {state.kind === 'ready' && items.length > 0 ? (
        <Pagination page={page} pages={totalPages} onPage={goToPage} previousText="Prev" />
      ) : null}

      <StatusDialog nick={nick} open={dialogOpen} initial={form} shown={items} onOpenChange={setDialogOpen} onSaved={reload} />
    </div>
  );
}

function StatusAvatar({ status }: { status: TicketStatus }) {
  const initial = status.name.trim().charAt(0).toUpperCase() || '?';
  return (
    <span
      aria-hidden="true"
      className={`inline-flex size-8 shrink-0 items-center justify-center rounded-full text-sm font-semibold ${systemStatusClasses(status.status_name).avatar}`}
    >
      {initial}
    </span>
  );
}

function StatusBadge({ status }: { status: TicketStatus }) {
  if (!status.status_name) return null;
  return (
    <span className={`inline-flex items-center rounded-full border px-2 py-0.5 text-xs font-medium ${systemStatusClasses(status.status_name).badge}`}>
      {status.status_name}
    </span>
  );
}

function RowActions({
  status,
  onEdit,
  onDelete,
}: {
  status: TicketStatus;
  onEdit: (s: TicketStatus) => void;
  onDelete: (s: TicketStatus) => void;
}) {
  return (
    <span className="inline-flex gap-1">
      <Button size="sm" variant="ghost" aria-label={`Edit ${status.name}`} onClick={() => onEdit(status)}>
        <Pencil aria-hidden="true" size={14} />
        Edit
      </Button>
      <Button
        size="sm"
        variant="ghost"
        className="text-red-600 dark:text-red-400"
        aria-label={`Delete ${status.name}`}
        onClick={() => onDelete(status)}
      >
        <Trash2 aria-hidden="true" size={14} />
        Delete
      </Button>
    </span>
  );
}

function EmptyState({ onCreate }: { onCreate: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-line-strong p-10 text-center">
      <h2 className="text-lg font-semibold">No Ticket Statuses Yet</h2>
      <p className="max-w-md text-sm text-fg-muted">
        Add ticket statuses to control how tickets progress through your workflow.
      </p>
      <div className="flex gap-2">
        <Button variant="primary" onClick={onCreate}>
          Create Ticket Status
        </Button>
        <Link to="/docs" className="inline-flex h-10 items-center rounded-md px-4 text-sm font-medium text-accent-fg hover:underline">
          Learn More
        </Link>
      </div>
    </div>
  );
}
