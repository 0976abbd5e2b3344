import { useState } from 'react';
import { Link, useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { Pagination } from '../../kit/Pagination';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { answerMessage, errorText } from '../api';
import { PermissionGate, showToast } from '../ui';
import { systemStatusClasses } from '../statusColors';
import { StatusDialog, EMPTY_STATUS_FORM } from './StatusDialog';
import { readStatus, readStatusPage, STATUS_PAGE_SIZE, type StatusFormValues, type TicketStatus } from './status';
import { ticketStatuses } from './ticketStatusService';

export function Component() {
  return (
    <PermissionGate page="ticketStatuses">
      <StatusList />
    </PermissionGate>
  );
}

function StatusList() {
  const nick = useParams().organization_nickname ?? '';
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<StatusFormValues>(EMPTY_STATUS_FORM);
  // The list takes no search text: Enter keeps it in the address and starts again from page 1.
  const list = useListPage<TicketStatus>({
    scope: nick,
    fetch: ({ page }, signal) => ticketStatuses.list(nick, page, STATUS_PAGE_SIZE, { signal }),
    read: (body) => {
      const { items, total, totalPages } = readStatusPage(body, STATUS_PAGE_SIZE);
      return { items, total, pages: totalPages };
    },
    failed: 'Failed to fetch ticket statuses',
    thrown: (error) => errorText(error, 'Network error'),
    // The server answers 404 when the organization has no statuses yet.
    emptyOn404: true,
    toLastPage: true,
    search: { inAddress: true, trim: true },
    remove: {
      question: 'Are you sure you want to delete this status?',
      call: (status) => ticketStatuses.delete(nick, status.id),
      failed: 'Delete failed',
      report: (message) => showToast(message, 'error'),
    },
  });
  const { state, items, total, page, pages, reload } = list;
  const remove = (status: TicketStatus) => void list.remove(status);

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
      showToast(errorText(error, 'Failed to load'), 'error');
    }
  };

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      {/* The header's breadcrumb shows the title; the page still needs its heading. */}
      <h1 className="sr-only">Ticket Status</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          aria-label="Search ticket status"
          placeholder="Search ticket status..."
          {...list.searchBox}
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
        <Pagination page={page} pages={pages} onPage={list.goToPage} previousText="Prev" />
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
