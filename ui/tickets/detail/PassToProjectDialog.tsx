import { useEffect, useState } from 'react';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { showToast } from '../ui';
import { projects as api } from './detailService';
import { bugTitleProblem, bugTitleValid } from './model';
import { answerMessage } from '../../session';

interface Project {
  id: string;
  key: string;
  name: string;
}

export function PassToProjectDialog({
  nick,
  ticketId,
  open,
  onOpenChange,
  number,
  title,
  description,
  onPassed,
}: {
  nick: string;
  ticketId: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  number: string;
  title: string;
  description: string;
  onPassed: () => void;
}) {
  const [list, setList] = useState<Project[] | null>(null);
  const [loadError, setLoadError] = useState('');
  const [loading, setLoading] = useState(false);
  const [sending, setSending] = useState(false);
  const [projectId, setProjectId] = useState('');
  const [bugTitle, setBugTitle] = useState('');
  const [bugDescription, setBugDescription] = useState('');

  const load = async () => {
    setLoading(true);
    setLoadError('');
    setList(null);
    try {
      const a = await api.projects(nick);
      if (!a.success) {
        setLoadError(answerMessage(a, 'Could not load projects.'));
        return;
      }
      const rows = (Array.isArray(a.body.data) ? a.body.data : []) as Record<string, unknown>[];
      const ps = rows.map((p) => ({ id: String(p.id ?? ''), key: String(p.key ?? ''), name: String(p.name ?? '') }));
      setList(ps);
      if (ps.length === 1) setProjectId(ps[0].id);
    } catch {
      setLoadError('Could not reach the server. Check your connection and try again.');
    } finally {
      setLoading(false);
    }
  };

  useEffect(() => {
    if (!open) return;
    // Opening starts from the ticket's title and description.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setProjectId('');
    setBugTitle(title);
    setBugDescription(description);
    void load();
    // Opening starts afresh from the ticket.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const problem = bugTitleProblem(bugTitle);
  const canPass = !loading && !sending && projectId !== '' && bugTitleValid(bugTitle);

  const pass = async () => {
    setSending(true);
    try {
      const a = await api.pass(nick, ticketId, { project_id: projectId, title: bugTitle.trim(), description: bugDescription.trim() });
      if (!a.success) {
        showToast(answerMessage(a, 'Could not pass this ticket to a project.'), 'error');
        return;
      }
      const d = (a.body.data ?? {}) as { issue_key?: string; ticket_status?: string };
      onOpenChange(false);
      showToast(d.issue_key ? `Passed to development as ${d.issue_key}. The ticket is now ${d.ticket_status ?? ''}.` : 'Passed to development.', 'success');
      onPassed();
    } catch {
      showToast('Could not reach the server. The ticket has not been changed.', 'error');
    } finally {
      setSending(false);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Pass to project"
      description={`${number ? `#${number} · ` : ''}Opens a bug in Omberly Projects and puts this ticket on hold.`}
      className="max-w-lg"
    >
      <div className="mt-3 space-y-3 text-sm">
        {loadError ? (
          <div role="alert" className="space-y-2">
            <p className="text-danger-fg">{loadError}</p>
            <Button size="sm" onClick={() => void load()}>
              Try again
            </Button>
          </div>
        ) : list && list.length === 0 ? (
          <p>No projects are available. Connect Omberly Projects in settings, or ask an owner to.</p>
        ) : list ? (
          <label className="block">
            <span className="font-medium">Project</span>
            <select
              className="mt-1 h-10 w-full rounded-md border border-slate-300 px-2 dark:bg-slate-900"
              value={projectId}
              onChange={(e) => setProjectId(e.target.value)}
            >
              <option value="">Select a project</option>
              {list.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.key ? `${p.key} — ${p.name}` : p.name}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        <label className="block">
          <span className="font-medium">Bug title</span>
          <Input
            className="mt-1"
            placeholder="What is broken"
            maxLength={undefined}
            value={bugTitle}
            onChange={(e) => setBugTitle(e.target.value)}
            aria-invalid={problem ? true : undefined}
          />
        </label>
        {problem ? <p className="text-danger-fg">{problem}</p> : null}
        <label className="block">
          <span className="font-medium">Bug description</span>
          <textarea
            rows={5}
            className="mt-1 w-full rounded-md border border-slate-300 p-2 dark:bg-slate-900"
            placeholder="What the developers need to know — steps, what was expected, what happened."
            value={bugDescription}
            onChange={(e) => setBugDescription(e.target.value)}
          />
        </label>
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button variant="primary" disabled={!canPass} onClick={() => void pass()}>
            {sending ? 'Passing…' : 'Pass to project'}
          </Button>
        </div>
      </div>
    </Dialog>
  );
}
