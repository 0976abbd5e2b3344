// The selected team's figures, loaded outside React: every request bumps a
// counter and only the latest request's answer, error and loading flag count,
// so a slow answer for an earlier team never replaces the current one.
import { messageOf, type TenantAnswer } from '../../../session';
import type { DerivedQuery } from '../period';
import { readAgentInsight, type AgentInsightEntry } from '../record';

export const TEAM_FAILED = 'Failed to load team insights';

export interface TeamFiguresState {
  insight: { agents: AgentInsightEntry[] } | null;
  loading: boolean;
  error: string;
}

export type TeamFetch = (teamId: string, query: DerivedQuery) => Promise<TenantAnswer>;

export function createTeamFigures(fetchTeam: TeamFetch) {
  let counter = 0;
  let state: TeamFiguresState = { insight: null, loading: false, error: '' };
  const listeners = new Set<() => void>();
  const set = (patch: Partial<TeamFiguresState>) => {
    state = { ...state, ...patch };
    for (const l of listeners) l();
  };

  return {
    getSnapshot: (): TeamFiguresState => state,
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async load(teamId: string, query: DerivedQuery): Promise<void> {
      const mine = ++counter;
      if (!teamId) {
        set({ insight: null, loading: false, error: '' });
        return;
      }
      set({ loading: true, error: '' });
      try {
        const answer = await fetchTeam(teamId, query);
        if (mine !== counter) return;
        if (!answer.ok || answer.body.success === false) set({ error: messageOf(answer.body) ?? TEAM_FAILED, insight: null });
        else set({ insight: readAgentInsight(answer.body.data) });
      } catch {
        if (mine === counter) set({ error: TEAM_FAILED });
      } finally {
        if (mine === counter) set({ loading: false });
      }
    },
  };
}

export type TeamFigures = ReturnType<typeof createTeamFigures>;
