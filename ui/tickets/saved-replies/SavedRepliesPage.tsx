// "Saved Replies" of the ticket settings: the organization's replies, made,
// changed and deleted here, offered in every ticket's composer.
import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { useParams } from 'react-router';
import Pencil from 'lucide-react/icons/pencil';
import Plus from 'lucide-react/icons/plus';
import Trash2 from 'lucide-react/icons/trash';
import { Button } from '../../kit/Button';
import { Dialog } from '../../kit/Dialog';
import { Input } from '../../kit/Input';
import { ListError, LoadingRows } from '../../kit/ListStates';
import { SearchInput } from '../../kit/SearchInput';
import { PermissionGate } from '../../shell/PermissionGate';
import { askConfirm, showToast } from '../ui';
import { PLACEHOLDERS, matchReplies, type SavedReply } from './savedReplies';
import { savedReplies } from './savedRepliesService';

const messageOf = (body: unknown, fallback: string): string =>
  typeof body === 'object' && body !== null && typeof (body as { message?: unknown }).message === 'string' ? (body as { message: string }).message : fallback;

interface Editing {
  id: string | null;
  title: string;
  body: string;
}

function ReplyDialog({ nick, editing, onClose, onSaved }: { nick: string; editing: Editing; onClose(): void; onSaved(): void }) {
  const [title, setTitle] = useState(editing.title);
  const [body, setBody] = useState(editing.body);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (title.trim() === '' || body.trim() === '') return setError('Give the saved reply a title and a text.');
    setBusy(true);
    setError('');
    try {
      const input = { title: title.trim(), body };
      const a = editing.id ? await savedReplies.update(nick, editing.id, input) : await savedReplies.create(nick, input);
      if (!a.success) return setError(messageOf(a.body, 'Failed to save. Please try again.'));
      showToast(editing.id ? 'Saved reply updated' : 'Saved reply created', 'success');
      onSaved();
    } catch {
      setError('Failed to save. Please try again.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(o) => !o && onClose()}
      title={editing.id ? 'Edit Saved Reply' : 'New Saved Reply'}
      description="Agents insert it in a reply by typing “/” and its title."
    >
      <form className="mt-4 flex flex-col gap-3" onSubmit={(e) => void submit(e)}>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Title
          <Input value={title} maxLength={100} onChange={(e) => setTitle(e.target.value)} placeholder="e.g. Thanks for waiting" />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          Text
          <textarea
            value={body}
            maxLength={5000}
            rows={6}
            onChange={(e) => setBody(e.target.value)}
            className="w-full rounded-md border border-slate-300 bg-white px-3 py-2 text-sm text-slate-900 focus:border-violet-500 focus:outline-none focus:ring-2 focus:ring-violet-200 dark:border-slate-600 dark:bg-slate-900 dark:text-slate-100"
          />
        </label>
        <div className="text-xs text-slate-600 dark:text-slate-300">
          <p className="font-medium">Placeholders</p>
          <ul>
            {PLACEHOLDERS.map((p) => (
              <li key={p.token}>
                <code>{p.token}</code> — {p.meaning}
              </li>
            ))}
          </ul>
        </div>
        {error ? (
          <p role="alert" className="text-sm text-red-700 dark:text-red-300">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button type="button" variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" disabled={busy}>
            {busy ? 'Saving…' : 'Save'}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

function SavedReplies() {
  const nick = useParams().organization_nickname ?? '';
  const [state, setState] = useState<{ loading: boolean; error: string; items: SavedReply[] }>({ loading: true, error: '', items: [] });
  const [query, setQuery] = useState('');
  const [editing, setEditing] = useState<Editing | null>(null);
  const [reload, setReload] = useState(0);

  useEffect(() => {
    const controller = new AbortController();
    savedReplies.list(nick, { signal: controller.signal }).then(
      (a) => {
        if (controller.signal.aborted) return;
        setState(
          a.success
            ? { loading: false, error: '', items: a.value }
            : { loading: false, error: messageOf(a.body, 'Could not load the saved replies.'), items: [] },
        );
      },
      () => {
        if (!controller.signal.aborted)
          setState({ loading: false, error: 'Could not load the saved replies. Please check your connection and try again.', items: [] });
      },
    );
    return () => controller.abort();
  }, [nick, reload]);

  const again = useCallback(() => setReload((n) => n + 1), []);

  const remove = async (r: SavedReply) => {
    const ok = await askConfirm(`Delete the saved reply "${r.title}"?`, { title: 'Delete saved reply', confirmText: 'Delete', cancelText: 'Cancel' });
    if (!ok) return;
    try {
      const a = await savedReplies.remove(nick, r.id);
      if (!a.success) return showToast(messageOf(a.body, 'Failed to delete'), 'error');
      showToast('Saved reply deleted', 'success');
      again();
    } catch {
      showToast('Failed to delete', 'error');
    }
  };

  const shown = matchReplies(state.items, query);
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="text-lg font-semibold">Saved Replies</h2>
          <p className="text-sm text-slate-600 dark:text-slate-300">
            Replies your team inserts in a conversation by typing “/” or from the composer’s Saved replies button.
          </p>
        </div>
        <Button variant="primary" onClick={() => setEditing({ id: null, title: '', body: '' })}>
          <Plus size={16} aria-hidden /> New Saved Reply
        </Button>
      </div>
      <SearchInput aria-label="Search saved replies" placeholder="Search saved replies…" value={query} onChange={(e) => setQuery(e.target.value)} />
      {state.loading ? (
        <LoadingRows label="Loading saved replies" rows={3} />
      ) : state.error ? (
        <ListError message={state.error} />
      ) : shown.length === 0 ? (
        <p className="py-6 text-center text-sm text-slate-600 dark:text-slate-300">
          {state.items.length === 0 ? 'No saved replies yet.' : 'No saved replies match your search.'}
        </p>
      ) : (
        <ul className="flex flex-col divide-y divide-slate-200 rounded-lg border border-slate-200 dark:divide-slate-700 dark:border-slate-700">
          {shown.map((r) => (
            <li key={r.id} className="flex items-start gap-3 p-3">
              <div className="min-w-0 flex-1">
                <p className="font-medium">{r.title}</p>
                <p className="line-clamp-2 whitespace-pre-line text-sm text-slate-600 [overflow-wrap:anywhere] dark:text-slate-300">{r.body}</p>
              </div>
              <Button size="sm" variant="ghost" aria-label={`Edit ${r.title}`} onClick={() => setEditing({ id: r.id, title: r.title, body: r.body })}>
                <Pencil size={16} aria-hidden />
              </Button>
              <Button size="sm" variant="ghost" aria-label={`Delete ${r.title}`} onClick={() => void remove(r)}>
                <Trash2 size={16} aria-hidden />
              </Button>
            </li>
          ))}
        </ul>
      )}
      {editing ? (
        <ReplyDialog
          nick={nick}
          editing={editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            again();
          }}
        />
      ) : null}
    </div>
  );
}

export function Component() {
  return (
    <PermissionGate page="ticketSettings">
      <SavedReplies />
    </PermissionGate>
  );
}
