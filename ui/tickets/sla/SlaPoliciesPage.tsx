import { useState } from 'react';
import { useParams } from 'react-router';
import { ListBody, LoadingRows } from '../../kit/ListStates';
import { RowActions } from '../../kit/RowActions';
import { ListToolbar } from '../../kit/ListToolbar';
import { ResponsiveTable, Td, Th } from '../../kit/Table';
import { useListPage } from '../../kit/useListPage';
import { SlaPolicyDialog } from './SlaPolicyDialog';
import {
  EMPTY_SLA_FORM,
  formatPolicyTime,
  policyToForm,
  priorityBadge,
  readPolicyList,
  type PriorityTone,
  type SlaFormValues,
  type SlaPolicy,
} from './slaPolicy';
import { slaPolicies } from './slaPolicyService';
import { answerMessage } from '../../session';

const TONES: Record<PriorityTone, string> = {
  low: 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/50 dark:text-emerald-200',
  medium: 'bg-yellow-100 text-yellow-800 dark:bg-yellow-900/50 dark:text-yellow-200',
  high: 'bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200',
  urgent: 'bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200',
  none: 'bg-surface-muted text-fg',
};

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  const [query, setQuery] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<SlaFormValues>(EMPTY_SLA_FORM);
  // One page, no search text, and a failed load leaves the list empty: the user is not told.
  const list = useListPage<SlaPolicy>({
    scope: nick,
    paging: 'none',
    fetch: (_at, signal) => slaPolicies.list(nick, { signal }),
    read: (body) => {
      const items = readPolicyList(body);
      return { items, total: items.length, pages: 1 };
    },
    failed: 'Failed',
    quiet: (message) => console.error('Failed to load SLA policies:', message),
    remove: {
      question: 'Are you sure you want to delete this SLA policy?',
      call: (policy) => slaPolicies.delete(nick, policy.id),
      failed: '',
      report: (message, cause) => console.error('Delete failed', cause ?? message),
    },
  });
  const { items, reload, remove } = list;

  const openCreate = () => {
    setForm(EMPTY_SLA_FORM);
    setDialogOpen(true);
  };

  const openEdit = async (policy: SlaPolicy) => {
    try {
      const answer = await slaPolicies.get(nick, policy.id);
      const loaded = answer.success ? answer.value : null;
      if (!loaded) {
        console.error('Edit error:', answerMessage(answer, 'Failed to load'));
        return;
      }
      setForm(policyToForm({ ...loaded, id: loaded.id || policy.id }));
      setDialogOpen(true);
    } catch (error) {
      console.error('Edit error:', error);
    }
  };

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      {/* The list operation takes no search text; the box is kept for the layout. */}
      <ListToolbar
        title="SLA Policies"
        search={{ 'aria-label': 'Search sla policies', placeholder: 'Search sla policies...', value: query, onChange: (e) => setQuery(e.target.value) }}
        total={`Total: ${items.length}`}
        create="Create"
        onCreate={openCreate}
      />

      <ListBody
        state={list.state}
        loading={<LoadingRows label="Loading SLA policies" rows={3} />}
        empty={<p className="rounded-lg border border-dashed border-line-strong p-10 text-center text-sm text-fg-muted">No SLA policies found.</p>}
      >
        {(rows) => (
          <ResponsiveTable
            items={rows}
            label="SLA policies"
            card={(p) => (
              <li key={p.id} className="space-y-2 rounded-lg border border-line p-3">
                <div className="flex items-center justify-between gap-2">
                  <p className="truncate font-medium">{p.name}</p>
                  <PriorityBadge priority={p.priority} />
                </div>
                <dl className="grid grid-cols-2 gap-1 text-sm">
                  <dt className="text-fg-muted">First Response</dt>
                  <dd>{formatPolicyTime(p.response_time)}</dd>
                  <dt className="text-fg-muted">Resolution</dt>
                  <dd>{formatPolicyTime(p.resolution_time)}</dd>
                </dl>
                <RowActions name={p.name} onEdit={() => void openEdit(p)} onDelete={() => void remove(p)} />
              </li>
            )}
            head={
              <>
                <Th>Name</Th>
                <Th>Priority</Th>
                <Th>First Response Time</Th>
                <Th>Resolution Time</Th>
                <Th className="text-right">Actions</Th>
              </>
            }
            row={(p) => (
              <tr key={p.id}>
                <Td className="font-medium">{p.name}</Td>
                <Td>
                  <PriorityBadge priority={p.priority} />
                </Td>
                <Td>{formatPolicyTime(p.response_time)}</Td>
                <Td>{formatPolicyTime(p.resolution_time)}</Td>
                <Td className="text-right">
                  <RowActions name={p.name} onEdit={() => void openEdit(p)} onDelete={() => void remove(p)} />
                </Td>
              </tr>
            )}
          />
        )}
      </ListBody>

      <SlaPolicyDialog nick={nick} open={dialogOpen} initial={form} onOpenChange={setDialogOpen} onSaved={reload} />
    </div>
  );
}

function PriorityBadge({ priority }: { priority: unknown }) {
  const badge = priorityBadge(priority);
  return <span className={`inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium ${TONES[badge.tone]}`}>{badge.label}</span>;
}
