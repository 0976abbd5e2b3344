import { useState } from 'react';
import { useParams } from 'react-router';
import { EmptyState, ListBody, LoadingRows } from '../../kit/ListStates';
import { Pagination } from '../../kit/Pagination';
import { RowActions } from '../../kit/RowActions';
import { ListToolbar } from '../../kit/ListToolbar';
import { ResponsiveTable, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { gatedScreen } from '../../shell/PermissionGate';
import { showToast } from '../ui';
import { systemStatusClasses } from '../statusColors';
import { StatusDialog, EMPTY_STATUS_FORM } from './StatusDialog';
import { readStatusPage, STATUS_PAGE_SIZE, type StatusFormValues, type TicketStatus } from './status';
import { ticketStatuses } from './ticketStatusService';
import { answerMessage, thrownMessage } from '../../session';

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
    thrown: (error) => thrownMessage(error, 'Network error'),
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
      const loaded = answer.value;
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

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      <ListToolbar
        title="Ticket Status"
        search={{ 'aria-label': 'Search ticket status', placeholder: 'Search ticket status...', ...list.searchBox }}
        total={`${total} total`}
        create="Create Status"
        onCreate={openCreate}
      />

      <ListBody
        state={state}
        loading={<LoadingRows label="Loading ticket statuses" rows={5} />}
        empty={
          <EmptyState
            title="No Ticket Statuses Yet"
            text="Add ticket statuses to control how tickets progress through your workflow."
            action="Create Ticket Status"
            onAction={openCreate}
            learnMore
          />
        }
      >
        {(rows) => (
          <ResponsiveTable
            items={rows}
            label="Ticket statuses"
            card={(s) => (
              <li key={s.id} className="flex items-center gap-3 rounded-lg border border-line p-3">
                <StatusAvatar status={s} />
                <div className="min-w-0 flex-1">
                  <p className="truncate font-medium">{s.name}</p>
                  <p className="text-xs text-fg-muted">Order {s.order_number ?? ''}</p>
                </div>
                <StatusBadge status={s} />
                <RowActions name={s.name} onEdit={() => void openEdit(s)} onDelete={() => remove(s)} />
              </li>
            )}
            head={
              <>
                <Th>Name</Th>
                <Th>Order</Th>
                <Th>Status</Th>
                <Th className="text-right">Actions</Th>
              </>
            }
            row={(s) => (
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
                  <RowActions name={s.name} onEdit={() => void openEdit(s)} onDelete={() => remove(s)} />
                </Td>
              </tr>
            )}
          />
        )}
      </ListBody>

      {items.length > 0 ? <Pagination page={page} pages={pages} onPage={list.goToPage} previousText="Prev" /> : null}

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

export const Component = gatedScreen('ticketStatuses', StatusList);
