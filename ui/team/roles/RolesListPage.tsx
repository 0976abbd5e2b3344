import { useNavigate, useParams } from 'react-router';
import { EmptyState, ListBody, LoadingRows } from '../../kit/ListStates';
import { Pagination } from '../../kit/Pagination';
import { RowActions } from '../../kit/RowActions';
import { ListToolbar } from '../../kit/ListToolbar';
import { ResponsiveTable, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { listItems, listTotal, listTotalPages } from '../../session';
import { gatedScreen } from '../../shell/PermissionGate';
import { showToast } from './ui';
import { readRole, roleInitial, type Role } from './role';
import { roles } from './rolesService';

export const ROLES_PAGE_SIZE = 10;

function RolesList() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const base = `/${encodeURIComponent(nick)}/roles`;
  // The list takes no search text; Enter starts again from the first page.
  const list = useListPage<Role>({
    scope: nick,
    fetch: ({ page }, signal) => roles.list(nick, page, ROLES_PAGE_SIZE, { signal }),
    read: (body) => ({
      items: listItems(body)
        .map(readRole)
        .filter((r): r is Role => r !== null),
      total: listTotal(body),
      pages: listTotalPages(body, ROLES_PAGE_SIZE),
    }),
    failed: 'Failed',
    remove: {
      question: 'Are you sure you want to delete this role?',
      call: (role) => roles.delete(nick, role.id),
      failed: 'Delete failed',
      report: (message) => showToast(message, 'error'),
    },
  });
  const { state, total, page, pages } = list;
  const remove = (role: Role) => void list.remove(role);

  const createRole = () => navigate(`${base}/new`);
  const editTo = (r: Role) => `${base}/${encodeURIComponent(r.id)}`;

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      <ListToolbar
        title="Roles"
        search={{ 'aria-label': 'Search roles', placeholder: 'Search roles...', ...list.searchBox }}
        total={`${total} total`}
        create="Create Role"
        onCreate={createRole}
      />

      <ListBody
        state={state}
        loading={<LoadingRows label="Loading roles" rows={4} />}
        empty={
          <EmptyState title="No Roles Yet" text="Create roles to manage permissions and access levels." action="Create Role" onAction={createRole} learnMore />
        }
      >
        {(rows) => (
          <ResponsiveTable
            items={rows}
            label="Roles"
            card={(r) => (
              <li key={r.id} className="flex items-center gap-3 rounded-lg border border-line p-3">
                <Initial name={r.name} />
                <div className="min-w-0 flex-1">
                  <p className="truncate font-medium">{r.name}</p>
                  <p className="truncate text-xs text-fg-muted">{r.description || 'No description'}</p>
                </div>
                <RowActions name={r.name} editTo={editTo(r)} onDelete={() => remove(r)} />
              </li>
            )}
            head={
              <>
                <Th>Role Name</Th>
                <Th>Description</Th>
                <Th className="text-right">Actions</Th>
              </>
            }
            row={(r) => (
              <tr key={r.id}>
                <Td>
                  <span className="flex items-center gap-2">
                    <Initial name={r.name} />
                    <span className="font-medium">{r.name}</span>
                  </span>
                </Td>
                <Td className="text-fg-muted">{r.description || '—'}</Td>
                <Td className="text-right">
                  <RowActions name={r.name} editTo={editTo(r)} onDelete={() => remove(r)} />
                </Td>
              </tr>
            )}
          />
        )}
      </ListBody>

      {list.items.length > 0 ? <Pagination page={page} pages={pages} onPage={list.goToPage} labels={{ previous: 'Previous page', next: 'Next page' }} /> : null}
    </div>
  );
}

function Initial({ name }: { name: string }) {
  return (
    <span
      aria-hidden="true"
      className="inline-flex size-8 shrink-0 items-center justify-center rounded-full bg-accent-soft text-sm font-semibold text-accent-soft-fg"
    >
      {roleInitial(name)}
    </span>
  );
}

export const Component = gatedScreen('roles', RolesList);
