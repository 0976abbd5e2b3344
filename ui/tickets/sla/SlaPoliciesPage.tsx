import { useCallback, useEffect, useState } from 'react';
import { useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { LoadingRows } from '../../kit/ListStates';
import { SearchInput } from '../../kit/SearchInput';
import { Table, Td, Th } from '../../kit/Table';
import { askConfirm } from '../ui';
import { SlaPolicyDialog } from './SlaPolicyDialog';
import { EMPTY_SLA_FORM, formatPolicyTime, policyToForm, priorityBadge, readPolicyAnswer, readPolicyList, type PriorityTone, type SlaFormValues, type SlaPolicy } from './slaPolicy';
import { slaPolicies } from './slaPolicyService';
import { answerMessage, isAbort, thrownMessage } from '../../session';

const TONES: Record<PriorityTone, string> = {
  low: 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/50 dark:text-emerald-200',
  medium: 'bg-yellow-100 text-yellow-800 dark:bg-yellow-900/50 dark:text-yellow-200',
  high: 'bg-orange-100 text-orange-800 dark:bg-orange-900/50 dark:text-orange-200',
  urgent: 'bg-red-100 text-red-800 dark:bg-red-900/50 dark:text-red-200',
  none: 'bg-surface-muted text-fg',
};

export function Component() {
  const nick = useParams().organization_nickname ?? '';
  // The list answers for the reload it was asked for; anything older reads as loading.
  const [result, setResult] = useState<{ key: string; items: SlaPolicy[] }>({ key: '', items: [] });
  const [reloads, setReloads] = useState(0);
  const [query, setQuery] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<SlaFormValues>(EMPTY_SLA_FORM);
  const reload = useCallback(() => setReloads((n) => n + 1), []);
  const key = `${nick}\u0000${reloads}`;
  const loading = result.key !== key;

  useEffect(() => {
    const controller = new AbortController();
    const k = `${nick}\u0000${reloads}`;
    slaPolicies
      .list(nick, { signal: controller.signal })
      .then((answer) => {
        if (controller.signal.aborted) return;
        if (!answer.success) console.error('Failed to load SLA policies:', answerMessage(answer, 'Failed'));
        // A failed load leaves the list empty; the user is not told.
        setResult({ key: k, items: answer.success ? readPolicyList(answer.body) : [] });
      })
      .catch((error: unknown) => {
        if (controller.signal.aborted || isAbort(error)) return;
        console.error('Failed to load SLA policies:', thrownMessage(error, 'Failed'));
        setResult({ key: k, items: [] });
      });
    return () => controller.abort();
  }, [nick, reloads]);

  const items = loading ? [] : result.items;

  const openCreate = () => {
    setForm(EMPTY_SLA_FORM);
    setDialogOpen(true);
  };

  const openEdit = async (policy: SlaPolicy) => {
    try {
      const answer = await slaPolicies.get(nick, policy.id);
      const loaded = answer.success ? readPolicyAnswer(answer.body) : null;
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

  const remove = async (policy: SlaPolicy) => {
    const go = await askConfirm('Are you sure you want to delete this SLA policy?', { confirmText: 'Delete', destructive: true });
    if (!go) return;
    try {
      const answer = await slaPolicies.delete(nick, policy.id);
      if (answer.success) reload();
      else console.error('Delete failed', answerMessage(answer, ''));
    } catch (error) {
      console.error('Delete failed', error);
    }
  };

  return (
    <div className="mx-auto w-full max-w-5xl space-y-4 p-4">
      {/* The header's breadcrumb shows the title; the page still needs its heading. */}
      <h1 className="sr-only">SLA Policies</h1>
      <div className="flex flex-wrap items-center gap-3">
        {/* The list operation takes no search text; the box is kept for the layout. */}
        <SearchInput
          aria-label="Search sla policies"
          placeholder="Search sla policies..."
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <span className="text-sm text-fg-muted">Total: {items.length}</span>
        <Button variant="primary" onClick={openCreate}>
          <Plus aria-hidden="true" size={16} />
          Create
        </Button>
      </div>

      {loading ? (
        <LoadingRows label="Loading SLA policies" rows={3} />
      ) : items.length === 0 ? (
        <p className="rounded-lg border border-dashed border-line-strong p-10 text-center text-sm text-fg-muted">
          No SLA policies found.
        </p>
      ) : (
        <>
          <ul className="space-y-2 md:hidden" aria-label="SLA policies">
            {items.map((p) => (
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
                <RowActions policy={p} onEdit={openEdit} onDelete={remove} />
              </li>
            ))}
          </ul>
          <div className="hidden md:block">
            <Table>
              <thead>
                <tr>
                  <Th>Name</Th>
                  <Th>Priority</Th>
                  <Th>First Response Time</Th>
                  <Th>Resolution Time</Th>
                  <Th className="text-right">Actions</Th>
                </tr>
              </thead>
              <tbody>
                {items.map((p) => (
                  <tr key={p.id}>
                    <Td className="font-medium">{p.name}</Td>
                    <Td>
                      <PriorityBadge priority={p.priority} />
                    </Td>
                    <Td>{formatPolicyTime(p.response_time)}</Td>
                    <Td>{formatPolicyTime(p.resolution_time)}</Td>
                    <Td className="text-right">
                      <RowActions policy={p} onEdit={openEdit} onDelete={remove} />
                    </Td>
                  </tr>
                ))}
              </tbody>
            </Table>
          </div>
        </>
      )}

      <SlaPolicyDialog nick={nick} open={dialogOpen} initial={form} onOpenChange={setDialogOpen} onSaved={reload} />
    </div>
  );
}

function PriorityBadge({ priority }: { priority: unknown }) {
  const badge = priorityBadge(priority);
  return <span className={`inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium ${TONES[badge.tone]}`}>{badge.label}</span>;
}

function RowActions({ policy, onEdit, onDelete }: { policy: SlaPolicy; onEdit: (p: SlaPolicy) => void; onDelete: (p: SlaPolicy) => void }) {
  return (
    <span className="inline-flex gap-1">
      <Button size="sm" variant="ghost" aria-label={`Edit ${policy.name}`} onClick={() => onEdit(policy)}>
        <Pencil aria-hidden="true" size={14} />
        Edit
      </Button>
      <Button size="sm" variant="ghost" className="text-red-600 dark:text-red-400" aria-label={`Delete ${policy.name}`} onClick={() => onDelete(policy)}>
        <Trash2 aria-hidden="true" size={14} />
        Delete
      </Button>
    </span>
  );
}
