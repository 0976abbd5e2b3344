import { useEffect, useState, type FormEvent } from 'react';
import { useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Trash2 from 'lucide-react/icons/trash';
import Users from 'lucide-react/icons/users';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { EmptyState, ListBody } from '../../kit/ListStates';
import { Pagination } from '../../kit/Pagination';
import { ListToolbar } from '../../kit/ListToolbar';
import { Table, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { useViewportWidth } from '../../kit/viewport';
import { getTokens, listItems, listTotal, listTotalPages, messageOf, type TenantAnswer } from '../../session';
import { gatedScreen } from '../../shell/PermissionGate';
import { showToast } from './ui';
import { initialOf, participantTypeLabel, participantTypeOf, roleLabel, PARTICIPANT_AGENT, PARTICIPANT_WATCHER, type Agent } from './agent';
import { agents, listRoleOptions } from './agentsService';

export const AGENT_PAGE_SIZE = 10;
export const SEARCH_DELAY_MS = 400;

/** From this width the agents show as a table; narrower, as cards. */
const WIDE_FROM_PX = 768;

const answerText = (answer: TenantAnswer, fallback: string) => messageOf(answer.body) ?? fallback;

interface RoleOption {
  id: string;
  name: string;
}

export const Component = gatedScreen('agents', AgentsScreen);

function AgentsScreen() {
  const nick = useParams().organization_nickname ?? '';
  const [roles, setRoles] = useState<RoleOption[]>([]);
  const [dialog, setDialog] = useState<{ open: boolean; agent: Agent | null }>({ open: false, agent: null });
  const wide = useViewportWidth((w) => w >= WIDE_FROM_PX);
  const list = useListPage<Agent>({
    scope: nick,
    fetch: ({ page, q }, signal) => agents.list(nick, { page, limit: AGENT_PAGE_SIZE, q }, { signal }),
    read: (body) => ({ items: listItems<Agent>(body), total: listTotal(body), pages: listTotalPages(body, AGENT_PAGE_SIZE) }),
    failed: 'Failed',
    thrown: () => 'Failed',
    search: { inAddress: true, trim: true, replace: true, delayMs: SEARCH_DELAY_MS },
    remove: {
      question: 'Are you sure you want to delete this agent?',
      call: (agent) => agents.remove(nick, agent.id),
      failed: 'Delete failed',
      thrown: () => 'Delete failed',
      report: (message) => showToast(message, 'error'),
    },
  });
  const { state, items, total, page, pages, reload } = list;

  useEffect(() => {
    const controller = new AbortController();
    listRoleOptions(nick, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted || !answer.success) return;
        setRoles(listItems<{ id: unknown; name?: unknown }>(answer.body).map((r) => ({ id: String(r.id), name: String(r.name ?? '') })));
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) console.error('loadRoles:', error);
      });
    return () => controller.abort();
  }, [nick]);

  const remove = (agent: Agent) => {
    if (!getTokens()) showToast('Session expired. Please login again.', 'error');
    else void list.remove(agent);
  };

  const openInvite = () => setDialog({ open: true, agent: null });
  const openEdit = (agent: Agent) => setDialog({ open: true, agent });

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      <ListToolbar
        title="Agents"
        search={{ 'aria-label': 'Search agents', placeholder: 'Search agents...', ...list.searchBox }}
        total={`${total} total`}
        create="Invite Agent"
        onCreate={openInvite}
      />

      <ListBody
        state={state}
        loading={<p className="p-6 text-center text-sm text-fg-muted">Loading...</p>}
        empty={
          <EmptyState
            icon={<Users aria-hidden="true" size={32} className="text-fg-muted" />}
            title="No Agents Yet"
            text="Invite agents to manage and respond to support tickets."
            action="Invite Agent"
            onAction={openInvite}
            learnMore
          />
        }
      >
        {(rows) =>
          wide ? (
            <Table>
              <thead>
                <tr>
                  <Th>Email</Th>
                  <Th>Role</Th>
                  <Th>Type</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {rows.map((a) => (
                  <tr key={a.id}>
                    <Td>
                      <span className="flex items-center gap-2">
                        <Initial email={a.email} />
                        <span className="font-medium">{a.email}</span>
                      </span>
                    </Td>
                    <Td>{roleLabel(a)}</Td>
                    <Td>
                      <TypeBadge type={a.participant_type} />
                    </Td>
                    <Td className="text-right">
                      <RowActions agent={a} onEdit={openEdit} onDelete={remove} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          ) : (
            <ul className="space-y-2" aria-label="Agents">
              {rows.map((a) => (
                <li key={a.id} className="flex items-center gap-3 rounded-lg border border-line p-3">
                  <Initial email={a.email} />
                  <div className="min-w-0 flex-1">
                    <p className="truncate font-medium">{a.email}</p>
                    <p className="text-xs text-fg-muted">{roleLabel(a)}</p>
                  </div>
                  <TypeBadge type={a.participant_type} />
                  <RowActions agent={a} onEdit={openEdit} onDelete={remove} />
                </li>
              ))}
            </ul>
          )
        }
      </ListBody>

      {items.length > 0 ? <Pagination page={page} pages={pages} onPage={list.goToPage} /> : null}

      <AgentDialog
        key={dialog.open ? (dialog.agent?.id ?? 'new') : 'closed'}
        nick={nick}
        open={dialog.open}
        agent={dialog.agent}
        roles={roles}
        onOpenChange={(open) => setDialog((d) => ({ ...d, open }))}
        onSaved={() => {
          setDialog({ open: false, agent: null });
          reload();
        }}
      />
    </div>
  );
}

function Initial({ email }: { email: string }) {
  return (
    <span aria-hidden="true" className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-accent-soft text-sm font-semibold text-accent-fg">
      {initialOf(email)}
    </span>
  );
}

function TypeBadge({ type }: { type: number | null | undefined }) {
  const label = participantTypeLabel(type);
  return (
    <span
      className={
        label === 'Watcher'
          ? 'inline-flex rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800 dark:bg-amber-900/50 dark:text-amber-200'
          : 'inline-flex rounded-full bg-blue-100 px-2 py-0.5 text-xs font-medium text-blue-800 dark:bg-blue-900/50 dark:text-blue-200'
      }
    >
      {label}
    </span>
  );
}

function RowActions({ agent, onEdit, onDelete }: { agent: Agent; onEdit: (a: Agent) => void; onDelete: (a: Agent) => void }) {
  return (
    <span className="inline-flex gap-1">
      <Button size="icon" variant="ghost" aria-label={`Edit ${agent.email}`} onClick={() => onEdit(agent)}>
        <Pencil aria-hidden="true" size={16} />
      </Button>
      <Button size="icon" variant="ghost" aria-label={`Delete ${agent.email}`} onClick={() => onDelete(agent)}>
        <Trash2 aria-hidden="true" size={16} className="text-danger-fg" />
      </Button>
    </span>
  );
}

const selectClass =
  'h-10 w-full rounded-md border border-line-strong bg-surface px-3 text-sm text-fg focus:border-focus focus:outline-none focus:ring-2 focus:ring-focus';

interface AgentDialogProps {
  nick: string;
  open: boolean;
  agent: Agent | null;
  roles: RoleOption[];
  onOpenChange: (open: boolean) => void;
  onSaved: () => void;
}

function AgentDialog({ nick, open, agent, roles, onOpenChange, onSaved }: AgentDialogProps) {
  const editing = agent !== null;
  const [type, setType] = useState(String(editing ? participantTypeOf(agent.participant_type) : PARTICIPANT_AGENT));
  const [roleId, setRoleId] = useState(editing ? (agent.role_id ?? '') : '');
  const [email, setEmail] = useState(editing ? agent.email : '');
  const [busy, setBusy] = useState(false);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    const body = { email: email.trim(), role_id: roleId, participant_type: type === '' ? PARTICIPANT_AGENT : Number(type) };
    try {
      const answer = editing ? await agents.change(nick, agent.id, body) : await agents.invite(nick, body);
      if (answer.success) onSaved();
      else showToast(answerText(answer, 'Operation failed'), 'error');
    } catch {
      showToast('Something went wrong', 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={editing ? 'Edit Agent' : 'Invite Agent'}
      description={editing ? 'Update agent role or email.' : 'Send an invite to a new agent.'}
    >
      <form className="mt-4 space-y-4" onSubmit={save}>
        <label className="block space-y-1 text-sm font-medium">
          <span>Participant Type</span>
          <select className={selectClass} value={type} onChange={(e) => setType(e.target.value)}>
            <option value="" disabled>
              Select type
            </option>
            <option value={String(PARTICIPANT_AGENT)}>Agent</option>
            <option value={String(PARTICIPANT_WATCHER)}>Watcher</option>
          </select>
        </label>
        <label className="block space-y-1 text-sm font-medium">
          <span>Role</span>
          <select className={selectClass} value={roleId} onChange={(e) => setRoleId(e.target.value)}>
            <option value="">Select a role</option>
            {roles.map((r) => (
              <option key={r.id} value={r.id}>
                {r.name}
              </option>
            ))}
          </select>
        </label>
        <label className="block space-y-1 text-sm font-medium">
          <span>Email</span>
          <Input type="email" required placeholder="agent@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
        </label>
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={busy}>
            {busy ? 'Saving...' : editing ? 'Save Changes' : 'Send Invite'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
