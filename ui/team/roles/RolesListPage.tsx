import { Link, useNavigate, useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { Pagination } from '../../kit/Pagination';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { listItems, listTotal, listTotalPages } from '../../session';
import { PermissionGate, showToast } from './ui';
import { readRole, roleInitial, type Role } from './role';
import { roles } from './rolesService';

export const ROLES_PAGE_SIZE = 10;

export function Component() {
  return (
    <PermissionGate page="roles">
      <RolesList />
    </PermissionGate>
  );
}

function RolesList() {
  const nick = useParams().organization_nickname ?? '';
  const navigate = useNavigate();
  const base = `/${encodeURIComponent(nick)}/roles`;
  // The list takes no search text; Enter starts again from the first page.
  const list = useListPage<Role>({
    scope: nick,
    fetch: ({ page }, signal) => roles.list(nick, page, ROLES_PAGE_SIZE, { signal }),
    read: (body) => ({
      items: listItems(body).map(readRole).filter((r): r is Role => r !== null),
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
  const { state, items, total, page, pages } = list;
  const remove = (role: Role) => void list.remove(role);

  const createRole = () => navigate(`${base}/new`);

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      {/* The header's breadcrumb shows the title; the page still needs its heading. */}
      <h1 className="sr-only">Roles</h1>
      <div className="flex flex-wrap items-center gap-3">
        <SearchInput
          aria-label="Search roles"
          placeholder="Search roles..."
          {...list.searchBox}
        />
        <span className="text-sm text-fg-muted">{total} total</span>
        <Button variant="primary" onClick={createRole}>
          <Plus aria-hidden="true" size={16} />
          Create Role
        </Button>
      </div>

      {state.kind === 'loading' ? (
        <LoadingRows label="Loading roles" rows={4} />
      ) : state.kind === 'error' ? (
        <ListError message={state.message} />
      ) : items.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-lg border border-dashed border-line-strong p-10 text-center">
          <h2 className="text-lg font-semibold">No Roles Yet</h2>
          <p className="max-w-md text-sm text-fg-muted">Create roles to manage permissions and access levels.</p>
          <div className="flex gap-2">
            <Button variant="primary" onClick={createRole}>
              Create Role
            </Button>
            <Link to="/docs" className="inline-flex h-10 items-center rounded-md px-4 text-sm font-medium text-accent-fg hover:underline">
              Learn More
            </Link>
          </div>
        </div>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="Roles">
            {items.map((r) => (
              <li key={r.id} className="flex items-center gap-3 rounded-lg border border-line p-3">
                <Initial name={r.name} />
                <div className="min-w-0 flex-1">
                  <p className="truncate font-medium">{r.name}</p>
                  <p className="truncate text-xs text-fg-muted">{r.description || 'No description'}</p>
                </div>
                <RowActions role={r} editTo={`${base}/${encodeURIComponent(r.id)}`} onDelete={remove} />
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Role Name</Th>
                  <Th>Description</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {items.map((r) => (
                  <tr key={r.id}>
                    <Td>
                      <span className="flex items-center gap-2">
                        <Initial name={r.name} />
                        <span className="font-medium">{r.name}</span>
                      </span>
                    </Td>
                    <Td className="text-fg-muted">{r.description || '—'}</Td>
                    <Td className="text-right">
                      <RowActions role={r} editTo={`${base}/${encodeURIComponent(r.id)}`} onDelete={remove} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        </>
      )}

      {state.kind === 'ready' && items.length > 0 ? (
        <Pagination page={page} pages={pages} onPage={list.goToPage} labels={{ previous: 'Previous page', next: 'Next page' }} />
      ) : null}
    </div>
  );
}

function Initial({ name }: { name: string }) {
  return (
    <span aria-hidden="true" className="inline-flex size-8 shrink-0 items-center justify-center rounded-full bg-accent-soft text-sm font-semibold text-accent-soft-fg">
      {roleInitial(name)}
    </span>
  );
}

function RowActions({ role, editTo, onDelete }: { role: Role; editTo: string; onDelete: (r: Role) => void }) {
  return (
    <span className="inline-flex gap-1">
      <Link
        to={editTo}
        aria-label={`Edit ${role.name}`}
        className="inline-flex h-8 items-center gap-2 rounded-md px-3 text-sm font-medium text-fg hover:bg-surface-muted"
      >
        <Pencil aria-hidden="true" size={14} />
        Edit
      </Link>
      <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${role.name}`} onClick={() => onDelete(role)}>
        <Trash2 aria-hidden="true" size={14} />
        Delete
      </Button>
    </span>
  );
}
