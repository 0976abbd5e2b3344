import { useCallback, useEffect, useMemo, useState, type FormEvent } from 'react';
import Check from 'lucide-react/icons/check';
import Pencil from 'lucide-react/icons/pencil';
import Trash2 from 'lucide-react/icons/trash';
import Users from 'lucide-react/icons/users';
import X from 'lucide-react/icons/x';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { cx } from '../../kit/cx';
import { dataOf, listItems, messageOf, type TenantAnswer } from '../../session';
import { askConfirm, showToast } from '../agents/ui';
import { agents } from '../agents/agentsService';
import type { Agent } from '../agents/agent';
import { memberLine, readTeam, TEAM_NAME_MAX, type Team } from './team';
import { teams as teamsFamily } from './teamsService';

const fail = (answer: TenantAnswer, fallback: string): void => {
  showToast(messageOf(answer.body) ?? fallback, 'error');
};

export interface TeamManagerProps {
  nick: string;
  /** The team list, shared with the host screen; the manager loads and reloads it. */
  teams?: Team[];
  onTeamsChange?: (teams: Team[]) => void;
  /** The selected team's id ('' for none), shared with the host screen. */
  selectedId?: string;
  onSelectedIdChange?: (id: string) => void;
  /** Changing it reloads the agents offered as members (after the host changed agents). */
  agentsVersion?: number;
}

/** Teams: create, rename, delete, and choose their agents. */
export function TeamManager({ nick, teams: sharedTeams, onTeamsChange, selectedId: sharedSelected, onSelectedIdChange, agentsVersion = 0 }: TeamManagerProps) {
  // Hosts that do not share the state get it kept here.
  const [ownTeams, setOwnTeams] = useState<Team[]>([]);
  const [ownSelected, setOwnSelected] = useState('');
  const list = sharedTeams ?? ownTeams;
  const selectedId = sharedSelected ?? ownSelected;
  const setList = useCallback((t: Team[]) => (onTeamsChange ?? setOwnTeams)(t), [onTeamsChange]);
  const select = useCallback((id: string) => (onSelectedIdChange ?? setOwnSelected)(id), [onSelectedIdChange]);

  const [known, setKnown] = useState(false);
  const [people, setPeople] = useState<Agent[]>([]);
  const [newName, setNewName] = useState('');
  const [busy, setBusy] = useState(false);
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);
  const [editorId, setEditorId] = useState('');

  // The failure of the last load while no team is known; shown in place of "Loading teams…".
  const [loadError, setLoadError] = useState('');
  const applyTeams = useCallback(
    (answer: TenantAnswer) => {
      if (!answer.success) {
        const text = messageOf(answer.body) ?? 'Failed to load teams';
        showToast(text, 'error');
        setLoadError(text);
        return;
      }
      setList(
        listItems(answer.body)
          .map(readTeam)
          .filter((t): t is Team => t !== null),
      );
      setKnown(true);
      setLoadError('');
    },
    [setList],
  );
  const loadTeams = useCallback(
    () =>
      teamsFamily.list(nick).then(applyTeams, () => {
        showToast('Failed to load teams', 'error');
        setLoadError('Failed to load teams');
      }),
    [nick, applyTeams],
  );
  const retry = () => {
    setLoadError('');
    void loadTeams();
  };

  useEffect(() => {
    void loadTeams();
  }, [loadTeams]);

  useEffect(() => {
    let live = true;
    agents
      .list(nick, { page: 1, limit: 500 })
      .then((answer) => {
        if (live) setPeople(answer.success ? listItems<Agent>(answer.body) : []);
      })
      .catch(() => {
        if (live) setPeople([]);
      });
    return () => {
      live = false;
    };
  }, [nick, agentsVersion]);

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const create = (event: FormEvent) => {
    event.preventDefault();
    const name = newName.trim();
    if (!name || busy) return;
    void run(async () => {
      try {
        const answer = await teamsFamily.create(nick, name);
        if (!answer.success) return fail(answer, 'Could not create team');
        setNewName('');
        await loadTeams();
        const made = readTeam(dataOf(answer.body));
        if (made) {
          select(made.id);
          setEditorId(made.id);
        }
      } catch {
        showToast('Could not create team', 'error');
      }
    });
  };

  const rename = (team: Team) => {
    const name = (renaming?.name ?? '').trim();
    if (!name || name === team.name) {
      setRenaming(null);
      return;
    }
    void run(async () => {
      try {
        const answer = await teamsFamily.rename(nick, team.id, name);
        if (!answer.success) return fail(answer, 'Could not rename team');
        setRenaming(null);
        await loadTeams();
      } catch {
        showToast('Could not rename team', 'error');
      }
    });
  };

  const remove = async (team: Team) => {
    const go = await askConfirm(`Delete "${team.name}"? Its agents stay; only the team and its member list are removed.`, {
      confirmText: 'Delete',
      destructive: true,
    });
    if (!go) return;
    await run(async () => {
      try {
        const answer = await teamsFamily.remove(nick, team.id);
        if (!answer.success) return fail(answer, 'Could not delete team');
        setEditorId((open) => (open === team.id ? '' : open));
        await loadTeams();
      } catch {
        showToast('Could not delete team', 'error');
      }
    });
  };

  const saveMembers = (team: Team, ids: string[]) =>
    run(async () => {
      try {
        const answer = await teamsFamily.setMembers(nick, team.id, ids);
        if (!answer.success) return fail(answer, 'Could not update members');
        setEditorId('');
        await loadTeams();
        showToast(`${team.name} updated`, 'success');
      } catch {
        showToast('Could not update members', 'error');
      }
    });

  return (
    <section aria-labelledby="team-manager-title" className="space-y-3 rounded-lg border border-line p-4">
      <div>
        <h2 id="team-manager-title" className="text-lg font-semibold">
          Teams
        </h2>
        <p className="text-sm text-fg-muted">Create a team, add agents, then select it to see their tickets. An agent can be in more than one team.</p>
      </div>
      <form className="flex gap-2" onSubmit={create}>
        <Input
          aria-label="New team name"
          placeholder="New team, e.g. Flutter Team"
          maxLength={TEAM_NAME_MAX}
          value={newName}
          onChange={(e) => setNewName(e.target.value)}
        />
        <Button type="submit" variant="primary" disabled={busy || newName.trim() === ''}>
          Add
        </Button>
      </form>

      {list.length === 0 && !known && loadError ? (
        <div data-testid="teams-load-error" className="flex items-center gap-3 text-sm text-red-700 dark:text-red-300">
          <span>{loadError}</span>
          <Button size="sm" onClick={retry}>
            Retry
          </Button>
        </div>
      ) : list.length === 0 && !known ? (
        <p className="text-sm text-fg-muted">Loading teams…</p>
      ) : list.length === 0 ? (
        <p className="text-sm text-fg-muted">No teams yet. Add the first one above.</p>
      ) : (
        <ul className="space-y-2" aria-label="Teams">
          {list.map((team) => (
            <li key={team.id} className={cx('rounded-md border p-2', team.id === selectedId ? 'border-violet-500 bg-accent-soft' : 'border-line')}>
              {renaming?.id === team.id ? (
                <form
                  className="flex gap-1"
                  onSubmit={(e) => {
                    e.preventDefault();
                    rename(team);
                  }}
                >
                  <Input
                    aria-label="Team name"
                    maxLength={TEAM_NAME_MAX}
                    value={renaming.name}
                    onChange={(e) => setRenaming({ id: team.id, name: e.target.value })}
                    autoFocus
                  />
                  <Button type="submit" size="icon" variant="ghost" aria-label="Save name" disabled={busy}>
                    <Check aria-hidden="true" size={16} />
                  </Button>
                  <Button size="icon" variant="ghost" aria-label="Cancel rename" onClick={() => setRenaming(null)}>
                    <X aria-hidden="true" size={16} />
                  </Button>
                </form>
              ) : (
                <div className="flex items-start gap-1">
                  <button type="button" className="min-w-0 flex-1 text-left" aria-pressed={team.id === selectedId} onClick={() => select(team.id)}>
                    <span className="block truncate font-medium">{team.name}</span>
                    <span className="block truncate text-xs text-fg-muted">{memberLine(team)}</span>
                  </button>
                  <Button
                    size="sm"
                    variant="ghost"
                    title="Add or remove agents"
                    aria-label={`Add or remove agents of ${team.name}: ${team.member_count}`}
                    aria-expanded={editorId === team.id}
                    disabled={busy}
                    onClick={() => setEditorId((open) => (open === team.id ? '' : team.id))}
                  >
                    <Users aria-hidden="true" size={14} />
                    {team.member_count}
                  </Button>
                  <Button
                    size="icon"
                    variant="ghost"
                    title="Rename"
                    aria-label={`Rename ${team.name}`}
                    disabled={busy}
                    onClick={() => setRenaming({ id: team.id, name: team.name })}
                  >
                    <Pencil aria-hidden="true" size={14} />
                  </Button>
                  <Button size="icon" variant="ghost" aria-label={`Delete ${team.name}`} disabled={busy} onClick={() => void remove(team)}>
                    <Trash2 aria-hidden="true" size={14} className="text-danger-fg" />
                  </Button>
                </div>
              )}
              {editorId === team.id ? (
                <MemberEditor
                  key={team.id}
                  team={team}
                  people={people}
                  busy={busy}
                  onCancel={() => setEditorId('')}
                  onSave={(ids) => void saveMembers(team, ids)}
                />
              ) : null}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

interface MemberEditorProps {
  team: Team;
  people: Agent[];
  busy: boolean;
  onCancel: () => void;
  onSave: (ids: string[]) => void;
}

function MemberEditor({ team, people, busy, onCancel, onSave }: MemberEditorProps) {
  const [ticked, setTicked] = useState<string[]>(() => team.members.map((m) => m.id));
  const [search, setSearch] = useState('');
  const shown = useMemo(() => {
    const needle = search.trim().toLowerCase();
    if (!needle) return people;
    return people.filter((a) => (a.name ?? '').toLowerCase().includes(needle) || (a.email ?? '').toLowerCase().includes(needle));
  }, [people, search]);

  const toggle = (id: string, on: boolean) => setTicked((list) => (on ? (list.includes(id) ? list : [...list, id]) : list.filter((x) => x !== id)));

  return (
    <div role="group" aria-label={`Members of ${team.name}`} className="mt-2 space-y-2 border-t border-line pt-2">
      <Input type="search" aria-label="Search agents" placeholder="Search agents" value={search} onChange={(e) => setSearch(e.target.value)} />
      {shown.length === 0 ? (
        <p className="text-sm text-fg-muted">No agents match.</p>
      ) : (
        <ul className="max-h-56 space-y-1 overflow-y-auto">
          {shown.map((a) => (
            <li key={a.id}>
              <label className="flex items-center gap-2 text-sm">
                <input type="checkbox" checked={ticked.includes(a.id)} onChange={(e) => toggle(a.id, e.target.checked)} />
                <span className="truncate">{a.name && a.name.trim() !== '' ? `${a.name} · ${a.email}` : a.email}</span>
              </label>
            </li>
          ))}
        </ul>
      )}
      <div className="flex items-center justify-between gap-2">
        <span className="text-xs text-fg-muted">{ticked.length} selected</span>
        <span className="flex gap-2">
          <Button size="sm" onClick={onCancel}>
            Cancel
          </Button>
          <Button size="sm" variant="primary" disabled={busy} onClick={() => onSave(ticked)}>
            Save members
          </Button>
        </span>
      </div>
    </div>
  );
}
